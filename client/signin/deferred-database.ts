// The relay's database port in front of one that is loaded on first use: the Realtime Database SDK
// is not part of the page's first load and is fetched only once a sign-in link is requested.
import type { RelayDatabasePort } from "./relay";

export function deferredRelayDatabase(
  load: () => Promise<RelayDatabasePort>,
  log: (message: string, error: unknown) => void,
): RelayDatabasePort {
  let loading: Promise<RelayDatabasePort> | undefined;
  const port = () => {
    // A failed load is tried again by the next call.
    loading ??= load().catch((error: unknown) => {
      loading = undefined;
      throw error;
    });
    return loading;
  };
  return {
    write: async (path, value) => (await port()).write(path, value),
    read: async (path) => (await port()).read(path),
    remove: async (path) => (await port()).remove(path),
    listen: (path, onValue) => {
      let stopped = false;
      let stop: (() => void) | undefined;
      port().then(
        (database) => {
          if (!stopped) stop = database.listen(path, onValue);
        },
        (error: unknown) => log("Relay callback listener failed:", error),
      );
      return () => {
        stopped = true;
        stop?.();
      };
    },
  };
}

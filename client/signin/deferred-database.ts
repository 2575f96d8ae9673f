// The relay's database port in front of one that is loaded on first use: the Realtime Database SDK
// is not part of the page's first load and is fetched only once a sign-in link is requested.
import { loadOnUse, startWhenLoaded } from "../data/load-on-use";
import type { RelayDatabasePort } from "./relay";

export function deferredRelayDatabase(
  load: () => Promise<RelayDatabasePort>,
  log: (message: string, error: unknown) => void,
): RelayDatabasePort {
  const port = loadOnUse(load);
  return {
    write: async (path, value) => (await port()).write(path, value),
    read: async (path) => (await port()).read(path),
    remove: async (path) => (await port()).remove(path),
    listen: (path, onValue) =>
      startWhenLoaded(
        port(),
        (database) => database.listen(path, onValue),
        (error) => log("Relay callback listener failed:", error),
      ),
  };
}

// The page's connection store over the shared database handle, from when a view that talks to the
// cloud is first loaded. `.info/connected` is answered by the client library itself, so following
// it costs no traffic; the liveness probe reads `liveness`, a node that holds nothing and that any
// signed-in student may read. The library is loaded beside the view, not before it: until it
// reports, the page counts as not connected yet.
import { createConnectionStore } from "./connection-store";
import { loadOnUse, startWhenLoaded } from "./load-on-use";
import { realTimers } from "./watcher";

export type { ConnectionStore } from "./connection-store";

/** The node the liveness probe reads. */
export const LIVENESS_PATH = "liveness";

const library = loadOnUse(() => Promise.all([import("firebase/database"), import("./database")]));
const logFailure = (error: unknown) => console.error("Reconnecting the database failed:", error);

export const connection = createConnectionStore(
  {
    follow(deliver) {
      startWhenLoaded(
        library(),
        ([{ onValue, ref }, { database }]) => onValue(ref(database, ".info/connected"), (snapshot) => deliver(snapshot.val() === true)),
        (error) => console.error("Following the connection failed:", error),
      );
    },
    probe: async () => {
      const [{ get, ref }, { database }] = await library();
      return get(ref(database, LIVENESS_PATH));
    },
    reconnect() {
      library().then(([{ goOffline, goOnline }, { database }]) => {
        goOffline(database);
        goOnline(database);
      }, logFailure);
    },
    // Without a matching goOffline, goOnline only cuts the library's own wait short.
    retry() {
      library().then(([{ goOnline }, { database }]) => goOnline(database), logFailure);
    },
  },
  realTimers,
);

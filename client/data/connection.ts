// The page's connection store, following the shared database handle from when a view that talks to
// the cloud is first loaded. `.info/connected` is answered by the client library itself, so the
// subscription costs no traffic and is kept for the page's life. The library is loaded beside the
// view, not before it: until it reports, the page counts as not connected yet.
import { createConnectionStore } from "./connection-store";
import { startWhenLoaded } from "./load-on-use";
import { realTimers } from "./watcher";

export type { ConnectionStore } from "./connection-store";

export const connection = createConnectionStore((deliver) => {
  startWhenLoaded(
    Promise.all([import("firebase/database"), import("./database")]),
    ([{ onValue, ref }, { database }]) =>
      onValue(ref(database, ".info/connected"), (snapshot) => deliver(snapshot.val() === true)),
    (error) => console.error("Following the connection failed:", error),
  );
}, realTimers);

// The page's connection store, following the shared database handle from when a view that talks to
// the cloud is first loaded. `.info/connected` is answered by the client library itself, so the
// subscription costs no traffic and is kept for the page's life.
import { onValue, ref } from "firebase/database";
import { createConnectionStore } from "./connection-store";
import { database } from "./database";
import { realTimers } from "./watcher";

export type { ConnectionStore } from "./connection-store";

export const connection = createConnectionStore(
  (deliver) => {
    onValue(ref(database, ".info/connected"), (snapshot) => deliver(snapshot.val() === true));
  },
  realTimers,
);

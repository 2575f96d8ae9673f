// The relay's database port on the page's Realtime Database handle, loaded on first use (see
// deferred-database.ts).
import { get, onValue, ref, remove, set } from "firebase/database";
import { database } from "../data/database";
import type { RelayDatabasePort } from "./relay";

export function createRelayDatabase(log: (message: string, error: unknown) => void): RelayDatabasePort {
  return {
    write: (path, value) => set(ref(database, path), value),
    read: async (path) => (await get(ref(database, path))).val(),
    listen: (path, deliver) =>
      onValue(
        ref(database, path),
        (snapshot) => deliver(snapshot.val()),
        (error) => log("Relay callback listener failed:", error),
      ),
    remove: (path) => remove(ref(database, path)),
  };
}

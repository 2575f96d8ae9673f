// The page's durable copy of the signed-in student (durable-signin.ts), over its local storage and
// IndexedDB; null outside a page (the data modules' tests under Node), where nothing is kept.
import { createDurableSignIn, type DurableSignIn } from "./durable-signin";
import { cloudSettings } from "./firebase";
import { storedSignInKey } from "./stored-signin";

export const durableSignIn: DurableSignIn | null =
  typeof localStorage === "undefined"
    ? null
    : createDurableSignIn({
        indexedDB: typeof indexedDB === "undefined" ? undefined : indexedDB,
        storage: localStorage,
        key: storedSignInKey(cloudSettings.firebase.apiKey),
        log: (message, error) => console.error(message, error),
      });

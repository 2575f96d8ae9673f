// The Authentication handle, created when the sign-in library is first needed: after the first
// frame (signin/signin.ts), or with the first data handle, whose requests carry the student's
// token. The signed-in student is kept in the page's local storage, the library's documented
// local persistence, so the first frame can read it synchronously (signin/first-route.ts); a
// student the previous version kept in IndexedDB is moved there first.
import { browserLocalPersistence, connectAuthEmulator, initializeAuth } from "firebase/auth";
import { storedSignInKey } from "./stored-signin";
import { app, cloudSettings, emulators } from "./firebase";
import { moveLegacySignIn } from "./signin-store-move";

// Outside a page (the data modules' tests under Node) there is no local storage and nothing to move.
if (typeof localStorage !== "undefined") {
  await moveLegacySignIn({
    indexedDB: typeof indexedDB === "undefined" ? undefined : indexedDB,
    storage: localStorage,
    key: storedSignInKey(cloudSettings.firebase.apiKey),
    log: (message, error) => console.error(message, error),
  });
}

// No popup/redirect resolver: the client never uses popups or redirects, and under WebKit the
// library would otherwise start loading Google's iframe script at once.
export const auth = initializeAuth(app, { persistence: browserLocalPersistence });
if (emulators) connectAuthEmulator(auth, emulators.authUrl, { disableWarnings: true });

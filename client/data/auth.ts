// The Authentication handle, created when the sign-in library is first needed: after the first
// frame (signin/signin.ts), or with the first data handle, whose requests carry the student's
// token. The signed-in student is kept in the page's local storage, the library's documented
// local persistence, so the first frame can read it synchronously (signin/first-route.ts); a
// student that local storage lost in a crash, or that the previous version kept in IndexedDB, is
// put back there first (durable-signin.ts).
import { browserLocalPersistence, connectAuthEmulator, initializeAuth } from "firebase/auth";
import { app, emulators } from "./firebase";
import { durableSignIn } from "./page-durable-signin";

await durableSignIn?.restore();

// No popup/redirect resolver: the client never uses popups or redirects, and under WebKit the
// library would otherwise start loading Google's iframe script at once.
export const auth = initializeAuth(app, { persistence: browserLocalPersistence });
if (emulators) connectAuthEmulator(auth, emulators.authUrl, { disableWarnings: true });

// Sign-in and enrollment, wired to the real Firebase handles: the operations the boot sequence
// and the views call. The protocol itself lives in relay.ts, signin-flow.ts, watcher.ts and
// fetch-access.ts; this module only connects them to the SDK. The sign-in state is read from
// auth-store.ts, its one home.
import {
  isSignInWithEmailLink,
  onAuthStateChanged,
  sendSignInLinkToEmail,
  signInWithCustomToken,
  signInWithEmailLink,
  signOut,
} from "firebase/auth";
import { auth, relayPageUrl } from "../data/firebase";
import { inDesktopHost } from "../host/bridge";
import { authStore } from "./auth-store";
import { deferredRelayDatabase } from "./deferred-database";
import { createFetchStudentAccess } from "./fetch-access";
import { randomUuidV4 } from "./nonce";
import { createRelaySignIn, type RelayAuthPort, type RelayDatabasePort } from "./relay";
import { createStartSignIn } from "./signin-flow";
import { createAuthWatcher } from "./watcher";

const logError = (message: string, error: unknown) => console.error(message, error);

// The Realtime Database and Cloud Functions SDKs are loaded with their first use (a requested
// link, an access check), not with the page.
const relayDatabase: RelayDatabasePort = deferredRelayDatabase(
  async () => (await import("./relay-database")).createRelayDatabase(logError),
  logError,
);

const sendSignInLink = (address: string, targetUrl: string) =>
  sendSignInLinkToEmail(auth, address, { url: targetUrl, handleCodeInApp: true });

const relayAuth: RelayAuthPort = {
  sendSignInLink,
  signInWithCustomToken: (token) => signInWithCustomToken(auth, token),
};

const relay = createRelaySignIn({
  database: relayDatabase,
  auth: relayAuth,
  setRelayStatus: authStore.setRelayStatus,
  storage: localStorage,
  relayPageUrl,
  makeNonce: randomUuidV4,
  log: logError,
});

/** The sign-in screen's submit: resolves once the e-mail was requested. */
export const startSignIn = createStartSignIn({
  inDesktopHost,
  relay,
  sendSignInLink,
  storage: localStorage,
  relayPageUrl,
});

/** Calls `getStudentAccess`, stores the record in `studentAccess` and returns it. */
export const fetchStudentAccess = createFetchStudentAccess({
  getStudentAccess: async () => (await import("./access-call")).callGetStudentAccess(),
  store: authStore,
});

/** Starts the auth-state watcher (once, at boot); returns its unsubscribe. */
export const watchAuthState = createAuthWatcher({
  auth: {
    isSignInLink: (pageUrl) => isSignInWithEmailLink(auth, pageUrl),
    completeLinkSignIn: (address, pageUrl) => signInWithEmailLink(auth, address, pageUrl),
    onAuthStateChanged: (callback) => onAuthStateChanged(auth, callback),
    signOut: () => signOut(auth),
  },
  fetchAccess: fetchStudentAccess,
  store: authStore,
  storage: localStorage,
  pageUrl: () => window.location.href,
  log: logError,
});

/** Signs out of Firebase; the watcher then shows the sign-in screen. */
export function signOutStudent(): Promise<void> {
  return signOut(auth);
}

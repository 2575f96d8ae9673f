// Sign-in and enrollment, wired to the real Firebase handles: the operations the boot sequence
// and the views call. The protocol itself lives in relay.ts, signin-flow.ts, watcher.ts and
// fetch-access.ts; this module only connects them to the SDK, which it loads on first use
// (signin-library.ts): the boot asks for it after the first frame, and an operation called before
// it has loaded waits for it. The sign-in state is read from auth-store.ts, its one home.
import { relayPageUrl } from "../data/firebase";
import { inDesktopHost } from "../host/bridge";
import { followPageLeaving } from "../page/page-leaving";
import { connection } from "../data/connection";
import { loadOnUse, startWhenLoaded } from "../data/load-on-use";
import { durableSignIn } from "../data/page-durable-signin";
import { retryDelayMs } from "../data/retry-schedule";
import { authStore } from "./auth-store";
import { deferredRelayDatabase } from "./deferred-database";
import { createFetchStudentAccess } from "./fetch-access";
import { randomUuidV4 } from "./nonce";
import { createRelaySignIn, type RelayAuthPort, type RelayDatabasePort } from "./relay";
import { createStartSignIn } from "./signin-flow";
import { createAuthWatcher, type FirstShown } from "./watcher";
import type { SignInLibrary } from "./signin-library";
import type { User } from "firebase/auth";

const logError = (message: string, error: unknown) => console.error(message, error);
const pageLeaving = followPageLeaving(window);

// The Realtime Database and Cloud Functions SDKs are loaded with their first use (a requested
// link, an access check), not with the page.
const relayDatabase: RelayDatabasePort = deferredRelayDatabase(
  async () => (await import("./relay-database")).createRelayDatabase(logError),
  logError,
);

/** Loads the sign-in library once; a failed load is tried again by the next caller. */
export const loadSignInLibrary: () => Promise<SignInLibrary> = loadOnUse(
  async () => (await import("./signin-library")).signInLibrary,
);

const sendSignInLink = async (address: string, targetUrl: string) =>
  (await loadSignInLibrary()).sendSignInLink(address, targetUrl);

const relayAuth: RelayAuthPort = {
  sendSignInLink,
  signInWithCustomToken: async (token) => (await loadSignInLibrary()).signInWithCustomToken(token),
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

const requestLink = createStartSignIn({
  inDesktopHost,
  relay,
  sendSignInLink,
  storage: localStorage,
  relayPageUrl,
});

/** The sign-in screen's submit: resolves once the e-mail was requested. */
export const startSignIn: typeof requestLink = (address) => {
  // Long before the link is opened: a start after a crash right after the sign-in then looks for
  // the kept student behind the splash rather than drawing the sign-in screen first.
  durableSignIn?.expect();
  return requestLink(address);
};

const accessCall = loadOnUse(() => import("./access-call"));

/** Calls `getStudentAccess`, stores the record in `studentAccess` and returns it. */
export const fetchStudentAccess = createFetchStudentAccess({
  getStudentAccess: async () => (await accessCall()).callGetStudentAccess(),
  store: authStore,
});

/**
 * Starts the auth-state watcher (once, at boot) when the sign-in library has loaded; returns its
 * unsubscribe. `firstShown` is what the first frame shows before the library confirms it (see
 * watcher.ts). A library that cannot be loaded reaches the page-wide handlers.
 */
export function watchAuthState(firstShown?: FirstShown): () => void {
  // A stored student's access check follows the library's own check of them at once: its SDK
  // loads meanwhile instead of after it.
  if (firstShown) accessCall().catch(() => {});
  return startWhenLoaded(
    loadSignInLibrary(),
    (library) =>
      createAuthWatcher<User>({
        auth: library,
        fetchAccess: fetchStudentAccess,
        store: authStore,
        storage: localStorage,
        pageUrl: () => window.location.href,
        log: logError,
        firstShown,
        pageLeaving,
        keepSignIn: async () => durableSignIn?.keep(),
        forgetSignIn: async () => durableSignIn?.forget(),
        onConnected: connection.onConnected,
        later: (run, ms) => {
          const timer = setTimeout(run, ms);
          return () => clearTimeout(timer);
        },
        recheckDelayMs: (attempt) => retryDelayMs(attempt, Math.random()),
      })(),
    // Rethrown, so it reaches the page-wide handlers.
    (error) => {
      throw error;
    },
  );
}

/** Signs out of Firebase; the watcher then shows the sign-in screen. */
export async function signOutStudent(): Promise<void> {
  return (await loadSignInLibrary()).signOut();
}

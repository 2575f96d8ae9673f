// The Firebase app and the Authentication handle, created once when the entry module first
// imports this module and never replaced or closed. The other handles live in their own modules
// (firestore.ts, database.ts, functions.ts, storage.ts), created when those are first loaded:
// the first screen needs only the sign-in state, and leaving their SDKs out of the entry module
// lets the page start sooner.
import { initializeApp } from "firebase/app";
import {
  browserLocalPersistence,
  browserSessionPersistence,
  connectAuthEmulator,
  initializeAuth,
} from "firebase/auth";
import { indexedDBPersistenceWithoutPolling } from "./auth-persistence";
import type { CloudSettings } from "../../model/cloud-settings";

declare global {
  /** Compiled in by the build (see tools/vite/cloud-settings.ts). */
  const __QLM_CLOUD_SETTINGS__: CloudSettings;
}

export const cloudSettings: CloudSettings = __QLM_CLOUD_SETTINGS__;

/** The course web site's sign-in relay page, the target of every e-mailed sign-in link. */
export const relayPageUrl = `${cloudSettings.siteUrl}/auth-relay`;

/** The local cloud's emulator hosts; null when the build talks to a real project. */
export const emulators = cloudSettings.emulators;

export const app = initializeApp(cloudSettings.firebase);

// The same persistence chain as the SDK's default `getAuth`, so a signed-in student stays signed
// in across restarts, with IndexedDB first but without the SDK's cross-tab poll (see
// auth-persistence.ts). The popup/redirect resolver is left out: the client never uses popups or
// redirects, and under WebKit the SDK would otherwise start loading Google's iframe script at once.
export const auth = initializeAuth(app, {
  persistence: [indexedDBPersistenceWithoutPolling, browserLocalPersistence, browserSessionPersistence],
});
if (emulators) connectAuthEmulator(auth, emulators.authUrl, { disableWarnings: true });

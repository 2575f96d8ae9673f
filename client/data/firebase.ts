// The Firebase handles every data module shares. They are created once, when this module is
// first imported by the entry module, and are never replaced or closed.
import { initializeApp } from "firebase/app";
import {
  browserLocalPersistence,
  browserSessionPersistence,
  connectAuthEmulator,
  initializeAuth,
} from "firebase/auth";
import { connectFirestoreEmulator, getFirestore } from "firebase/firestore/lite";
import { connectDatabaseEmulator, forceWebSockets, getDatabase } from "firebase/database";
import { connectFunctionsEmulator, getFunctions } from "firebase/functions";
import { connectStorageEmulator, getStorage } from "firebase/storage";
import { indexedDBPersistenceWithoutPolling } from "./auth-persistence";
import type { CloudSettings } from "./firebase-config";

declare global {
  /** Compiled in by the build (see firebase-config.ts). */
  const __QLM_CLOUD_SETTINGS__: CloudSettings;
}

export const cloudSettings: CloudSettings = __QLM_CLOUD_SETTINGS__;

/** The course web site's sign-in relay page, the target of every e-mailed sign-in link. */
export const relayPageUrl = `${cloudSettings.siteUrl}/auth-relay`;

const emulators = cloudSettings.emulators;

export const app = initializeApp(cloudSettings.firebase);

// The same persistence chain as the SDK's default `getAuth`, so a signed-in student stays signed
// in across restarts, with IndexedDB first but without the SDK's cross-tab poll (see
// auth-persistence.ts). The popup/redirect resolver is left out: the client never uses popups or
// redirects, and under WebKit the SDK would otherwise start loading Google's iframe script at once.
export const auth = initializeAuth(app, {
  persistence: [indexedDBPersistenceWithoutPolling, browserLocalPersistence, browserSessionPersistence],
});
if (emulators) connectAuthEmulator(auth, emulators.authUrl, { disableWarnings: true });

// One-shot reads and writes only, so the lite SDK: plain REST, nothing cached between runs.
export const firestore = getFirestore(app);
if (emulators) connectFirestoreEmulator(firestore, emulators.firestore.host, emulators.firestore.port);

// In the local build the database must be reached over WebSocket from the first try: after one
// failed socket the SDK remembers it and falls back to long polling, which loads scripts from the
// database host that the page's content policy refuses.
if (emulators) forceWebSockets();
export const database = getDatabase(app);
if (emulators) connectDatabaseEmulator(database, emulators.database.host, emulators.database.port);

export const functions = getFunctions(app);
if (emulators) connectFunctionsEmulator(functions, emulators.functions.host, emulators.functions.port);

/** Created at start for completeness; no view uses it. */
export const storage = getStorage(app);
if (emulators) connectStorageEmulator(storage, emulators.storage.host, emulators.storage.port);

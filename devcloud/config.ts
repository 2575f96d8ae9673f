// Fixed addresses, ids and web settings of the local cloud. The local services, the seed tools,
// the test suites and the client's local build all take them from here, and a test holds
// cloud/firebase.json (which firebase-tools reads) to the same ports: changing one is one edit.

export const PROJECT_ID = "demo-qlm";
export const DATABASE_NAMESPACE = "demo-qlm-default-rtdb";
export const HOST = "127.0.0.1";

export const FIRESTORE_PORT = 8181;
export const DATABASE_PORT = 9000;
export const AUTH_PORT = 9099;
/** Where students' clients call the functions: the local cloud's gated pass-through (functions-front.ts). */
export const FUNCTIONS_PORT = 5001;
/** Where firebase-tools' Functions emulator itself listens (cloud/firebase.json). */
export const FUNCTIONS_EMULATOR_PORT = 5002;
/** The client creates a Storage handle on this port; nothing serves it. */
export const STORAGE_PORT = 9199;
export const MAILBOX_PORT = 5050;
export const EMULATOR_HUB_PORT = 4400;
/** firebase-tools' log collector, reserved next to the hub. */
export const EMULATOR_LOGGING_PORT = 4500;

export const MAILBOX_PATH = "/mailbox";

/** The databaseURL an app uses to reach the local Realtime Database directly. */
export const DATABASE_URL = `http://${HOST}:${DATABASE_PORT}?ns=${DATABASE_NAMESPACE}`;

/** Where everything of the local cloud answers. */
export const LOCAL_CLOUD_URLS = {
  firestore: `http://${HOST}:${FIRESTORE_PORT}`,
  database: `http://${HOST}:${DATABASE_PORT}`,
  databaseWithNamespace: DATABASE_URL,
  auth: `http://${HOST}:${AUTH_PORT}`,
  functions: `http://${HOST}:${FUNCTIONS_PORT}`,
  functionsEmulator: `http://${HOST}:${FUNCTIONS_EMULATOR_PORT}`,
  site: `http://${HOST}:${MAILBOX_PORT}`,
  relayPage: `http://${HOST}:${MAILBOX_PORT}/auth-relay`,
  mailbox: `http://${HOST}:${MAILBOX_PORT}${MAILBOX_PATH}`,
} as const;

/** The Firebase web settings of the local build (any apiKey works with the emulators). */
export const LOCAL_WEB_SETTINGS = {
  apiKey: "demo-qlm-local",
  authDomain: "demo-qlm.firebaseapp.com",
  databaseURL: DATABASE_URL,
  projectId: PROJECT_ID,
  storageBucket: "demo-qlm.appspot.com",
  messagingSenderId: "0",
  appId: "1:0:web:qlmlocal",
} as const;

/** Set to any non-empty value to log every request the local services receive. */
export const DEBUG_ENV_VAR = "DEVCLOUD_DEBUG";

export function debugEnabled(): boolean {
  return !!process.env[DEBUG_ENV_VAR];
}

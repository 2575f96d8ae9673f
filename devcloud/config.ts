// Fixed addresses and ids of the local cloud. Every local service, the seed
// tools and the client's local build use these, so they live in one place.

export const PROJECT_ID = "demo-qlm";
export const DATABASE_NAMESPACE = "demo-qlm-default-rtdb";
export const HOST = "127.0.0.1";

export const FIRESTORE_PORT = 8181;
export const DATABASE_PORT = 9000;
export const AUTH_PORT = 9099;
export const FUNCTIONS_PORT = 5001;
export const MAILBOX_PORT = 5050;
export const EMULATOR_HUB_PORT = 4400;

/** The databaseURL an app uses to reach the local Realtime Database directly. */
export const DATABASE_URL = `http://${HOST}:${DATABASE_PORT}?ns=${DATABASE_NAMESPACE}`;

/** Set to any non-empty value to log every request the local services receive. */
export const DEBUG_ENV_VAR = "DEVCLOUD_DEBUG";

export function debugEnabled(): boolean {
  return !!process.env[DEBUG_ENV_VAR];
}

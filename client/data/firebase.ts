// The Firebase app, created once when the entry module first imports this module and never
// replaced or closed. The handles live in their own modules (auth.ts, firestore.ts, database.ts,
// functions.ts, storage.ts), created when those are first loaded: the first frame needs none of
// them, and leaving their SDKs out of the entry module lets the page start sooner.
import { initializeApp } from "firebase/app";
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

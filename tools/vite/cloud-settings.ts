// Build-time choice of the Firebase project the client talks to. It runs in the build (Node),
// never in the page: the chosen settings are compiled into the bundle as one constant.
//
//   QLM_CLOUD=local (default)  the local cloud on 127.0.0.1, reached through the SDK's
//                               emulator connections
//   QLM_CLOUD=production       a real project: QLM_FIREBASE_CONFIG (the web settings as JSON)
//                               and QLM_SITE_URL (the course web site) are required
import type { Plugin } from "vite";
import {
  DATABASE_PORT,
  FIRESTORE_PORT,
  FUNCTIONS_PORT,
  HOST,
  LOCAL_CLOUD_URLS,
  LOCAL_WEB_SETTINGS,
  STORAGE_PORT,
} from "../../devcloud/config.ts";
import type { CloudSettings, FirebaseWebSettings } from "../../model/cloud-settings.ts";

/** The local cloud's settings (devcloud/config.ts), as the local build compiles them in. */
export const LOCAL_CLOUD: CloudSettings = {
  flavour: "local",
  firebase: { ...LOCAL_WEB_SETTINGS },
  siteUrl: LOCAL_CLOUD_URLS.site,
  // HOST is 127.0.0.1 rather than localhost: the page's content policy lists loopback by address.
  emulators: {
    authUrl: LOCAL_CLOUD_URLS.auth,
    firestore: { host: HOST, port: FIRESTORE_PORT },
    database: { host: HOST, port: DATABASE_PORT },
    functions: { host: HOST, port: FUNCTIONS_PORT },
    storage: { host: HOST, port: STORAGE_PORT },
  },
};

const REQUIRED_WEB_SETTINGS: (keyof FirebaseWebSettings)[] = [
  "apiKey",
  "authDomain",
  "databaseURL",
  "projectId",
  "storageBucket",
  "messagingSenderId",
  "appId",
];

/** Reads the build variables; throws an error that says exactly what is missing or wrong. */
export function resolveCloudSettings(env: Record<string, string | undefined>): CloudSettings {
  const flavour = env.QLM_CLOUD?.trim() || "local";
  if (flavour === "local") return LOCAL_CLOUD;
  if (flavour !== "production") {
    throw new Error(`QLM_CLOUD must be "local" or "production", not "${flavour}".`);
  }

  const rawConfig = env.QLM_FIREBASE_CONFIG?.trim();
  if (!rawConfig) {
    throw new Error(
      "QLM_CLOUD=production needs QLM_FIREBASE_CONFIG: the Firebase project's web settings as JSON " +
        `(${REQUIRED_WEB_SETTINGS.join(", ")}).`,
    );
  }
  let parsed: unknown;
  try {
    parsed = JSON.parse(rawConfig);
  } catch (error) {
    throw new Error(`QLM_FIREBASE_CONFIG is not valid JSON: ${(error as Error).message}`);
  }
  if (typeof parsed !== "object" || parsed === null || Array.isArray(parsed)) {
    throw new Error("QLM_FIREBASE_CONFIG must be a JSON object.");
  }
  const record = parsed as Record<string, unknown>;
  const missing = REQUIRED_WEB_SETTINGS.filter(
    (key) => typeof record[key] !== "string" || (record[key] as string).trim() === "",
  );
  if (missing.length > 0) {
    throw new Error(`QLM_FIREBASE_CONFIG lacks these settings (non-empty texts): ${missing.join(", ")}.`);
  }
  const firebase = Object.fromEntries(
    REQUIRED_WEB_SETTINGS.map((key) => [key, (record[key] as string).trim()]),
  ) as unknown as FirebaseWebSettings;

  const rawSite = env.QLM_SITE_URL?.trim();
  if (!rawSite) {
    throw new Error("QLM_CLOUD=production needs QLM_SITE_URL: the course web site's address, e.g. https://learn.example.com.");
  }
  let site: URL;
  try {
    site = new URL(rawSite);
  } catch {
    throw new Error(`QLM_SITE_URL is not an absolute address: "${rawSite}".`);
  }
  if (site.protocol !== "https:") {
    throw new Error(`QLM_SITE_URL must be an https address: "${rawSite}".`);
  }
  if (site.search || site.hash) {
    throw new Error(`QLM_SITE_URL must not carry a query or fragment: "${rawSite}".`);
  }
  const siteUrl = site.href.replace(/\/+$/, "");

  return { flavour: "production", firebase, siteUrl, emulators: null };
}

/** Compiles the chosen settings into the bundle as `__QLM_CLOUD_SETTINGS__`; fails the build on bad settings. */
export function cloudSettingsPlugin(env: Record<string, string | undefined> = process.env): Plugin {
  return {
    name: "qlm-cloud-settings",
    config() {
      const settings = resolveCloudSettings(env);
      return { define: { __QLM_CLOUD_SETTINGS__: JSON.stringify(settings) } };
    },
  };
}

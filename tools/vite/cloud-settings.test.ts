import { describe, expect, it } from "vitest";
import {
  AUTH_PORT,
  DATABASE_PORT,
  FIRESTORE_PORT,
  FUNCTIONS_PORT,
  MAILBOX_PORT,
  STORAGE_PORT,
} from "../../devcloud/config.ts";
import { LOCAL_CLOUD, resolveCloudSettings } from "./cloud-settings";

const webSettings = {
  apiKey: "AIza-example",
  authDomain: "qlm-prod.firebaseapp.com",
  databaseURL: "https://qlm-prod-default-rtdb.firebaseio.com",
  projectId: "qlm-prod",
  storageBucket: "qlm-prod.appspot.com",
  messagingSenderId: "1234",
  appId: "1:1234:web:abcd",
};

describe("build flavour settings", () => {
  it.each([{}, { QLM_CLOUD: "" }, { QLM_CLOUD: "local" }])("%j builds for the local cloud", (env) => {
    expect(resolveCloudSettings(env)).toBe(LOCAL_CLOUD);
  });

  it("local settings point every service at 127.0.0.1, on the local cloud's ports", () => {
    expect(LOCAL_CLOUD.siteUrl).toBe(`http://127.0.0.1:${MAILBOX_PORT}`);
    expect(LOCAL_CLOUD.firebase.databaseURL).toBe(`http://127.0.0.1:${DATABASE_PORT}?ns=demo-qlm-default-rtdb`);
    expect(LOCAL_CLOUD.emulators).toEqual({
      authUrl: `http://127.0.0.1:${AUTH_PORT}`,
      firestore: { host: "127.0.0.1", port: FIRESTORE_PORT },
      database: { host: "127.0.0.1", port: DATABASE_PORT },
      functions: { host: "127.0.0.1", port: FUNCTIONS_PORT },
      storage: { host: "127.0.0.1", port: STORAGE_PORT },
    });
  });

  it("production takes the web settings and the site address from the build variables", () => {
    const settings = resolveCloudSettings({
      QLM_CLOUD: "production",
      QLM_FIREBASE_CONFIG: JSON.stringify({ ...webSettings, measurementId: "ignored" }),
      QLM_SITE_URL: "https://learn.example.com/",
    });
    expect(settings).toEqual({
      flavour: "production",
      firebase: webSettings,
      siteUrl: "https://learn.example.com",
      emulators: null,
    });
  });

  const { appId: _appId, ...withoutAppId } = webSettings;
  it.each([
    { name: "an unknown flavour", env: { QLM_CLOUD: "staging" }, message: 'QLM_CLOUD must be "local" or "production"' },
    { name: "no web settings", env: { QLM_CLOUD: "production", QLM_SITE_URL: "https://a.example" }, message: "needs QLM_FIREBASE_CONFIG" },
    {
      name: "web settings that are not JSON",
      env: { QLM_CLOUD: "production", QLM_FIREBASE_CONFIG: "{apiKey:", QLM_SITE_URL: "https://a.example" },
      message: "QLM_FIREBASE_CONFIG is not valid JSON",
    },
    {
      name: "web settings that are an array",
      env: { QLM_CLOUD: "production", QLM_FIREBASE_CONFIG: "[]", QLM_SITE_URL: "https://a.example" },
      message: "must be a JSON object",
    },
    {
      name: "web settings without appId",
      env: { QLM_CLOUD: "production", QLM_FIREBASE_CONFIG: JSON.stringify(withoutAppId), QLM_SITE_URL: "https://a.example" },
      message: "lacks these settings (non-empty texts): appId",
    },
    {
      name: "no site address",
      env: { QLM_CLOUD: "production", QLM_FIREBASE_CONFIG: JSON.stringify(webSettings) },
      message: "needs QLM_SITE_URL",
    },
    {
      name: "a relative site address",
      env: { QLM_CLOUD: "production", QLM_FIREBASE_CONFIG: JSON.stringify(webSettings), QLM_SITE_URL: "learn.example.com" },
      message: "not an absolute address",
    },
    {
      name: "a plain-http site address",
      env: { QLM_CLOUD: "production", QLM_FIREBASE_CONFIG: JSON.stringify(webSettings), QLM_SITE_URL: "http://learn.example.com" },
      message: "must be an https address",
    },
  ])("production refuses $name", ({ env, message }) => {
    expect(() => resolveCloudSettings(env)).toThrow(message);
  });
});

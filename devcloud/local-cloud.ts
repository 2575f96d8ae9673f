// The whole local cloud in one command: our Firestore and Realtime Database services,
// firebase-tools' Auth and Functions emulators (running cloud/functions), and the course
// site's stand-in with the sign-in relay page and the local mailbox, loaded with the demo
// data set and roster.
//
//   npm run cloud:start        (tsx devcloud/local-cloud.ts; Ctrl+C stops everything)
//
// Test suites use the exported functions instead: startLocalCloud() reuses a local cloud
// that is already running, or starts one that its stop() takes down again.

import { resolve } from "node:path";
import { pathToFileURL } from "node:url";

import { buildRelayPage } from "../cloud/hosting/build-relay.ts";
import type { RelayPageSettings } from "../cloud/hosting/auth-relay/settings.ts";
import {
  AUTH_PORT,
  DATABASE_NAMESPACE,
  DATABASE_PORT,
  DATABASE_URL,
  EMULATOR_HUB_PORT,
  FIRESTORE_PORT,
  FUNCTIONS_PORT,
  HOST,
  MAILBOX_PORT,
  PROJECT_ID,
  debugEnabled,
} from "./config.ts";
import { startEmulators } from "./emulators.ts";
import { MAILBOX_PATH, STATUS_PATH, STATUS_SERVICE_NAME, startSiteServer } from "./mailbox/site-server.ts";
import { latestLinkFor, listSignInLinks } from "./mailbox/sign-in-links.ts";
import { assertPortsFree } from "./port-check.ts";
import { catalogueDataSet } from "./seed/catalogue.ts";
import { loadSeed, type SeedTargets } from "./seed/load.ts";
import { DEMO_ROSTER } from "./seed/roster.ts";
import { startDatabase, startFirestore } from "./services.ts";

// firebase-tools' log collector; reserved in cloud/firebase.json next to the hub.
const EMULATOR_LOGGING_PORT = 4500;

/** Where everything of the local cloud answers. */
export const LOCAL_CLOUD_URLS = {
  firestore: `http://${HOST}:${FIRESTORE_PORT}`,
  database: `http://${HOST}:${DATABASE_PORT}`,
  databaseWithNamespace: DATABASE_URL,
  auth: `http://${HOST}:${AUTH_PORT}`,
  functions: `http://${HOST}:${FUNCTIONS_PORT}`,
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
} as const;

const SEED_TARGETS: SeedTargets = {
  projectId: PROJECT_ID,
  firestoreUrl: LOCAL_CLOUD_URLS.firestore,
  databaseUrl: LOCAL_CLOUD_URLS.database,
  databaseNamespace: DATABASE_NAMESPACE,
};

const NEEDED_PORTS = [
  { port: FIRESTORE_PORT, role: "Firestore" },
  { port: DATABASE_PORT, role: "Realtime Database" },
  { port: AUTH_PORT, role: "Auth emulator" },
  { port: FUNCTIONS_PORT, role: "Functions emulator" },
  { port: MAILBOX_PORT, role: "relay page and mailbox" },
  { port: EMULATOR_HUB_PORT, role: "emulator hub" },
  { port: EMULATOR_LOGGING_PORT, role: "emulator logging" },
];

export interface LocalCloud {
  /** True when an already running local cloud was found; stop() then leaves it running. */
  readonly reused: boolean;
  stop(): Promise<void>;
}

export interface StartOptions {
  /** Use a local cloud that is already running instead of failing on its ports (default true). */
  reuseRunning?: boolean;
  /** Progress messages; nothing is printed when absent. */
  log?: (line: string) => void;
  /** The emulators' output once they are up (every function call and its log lines). */
  emulatorLog?: (line: string) => void;
}

function localRelaySettings(): RelayPageSettings {
  return {
    firebase: { apiKey: LOCAL_WEB_SETTINGS.apiKey, authDomain: LOCAL_WEB_SETTINGS.authDomain, projectId: PROJECT_ID },
    functionsRegion: "us-central1",
    emulators: { authUrl: LOCAL_CLOUD_URLS.auth, functionsHost: HOST, functionsPort: FUNCTIONS_PORT },
  };
}

async function answers(url: string, init?: RequestInit): Promise<Response | null> {
  try {
    return await fetch(url, { ...init, signal: AbortSignal.timeout(3_000) });
  } catch {
    return null;
  }
}

/**
 * Whether a complete local cloud is answering. Throws when only a part of one is, since
 * neither reusing nor starting a second one could work then.
 */
export async function localCloudRunning(): Promise<boolean> {
  const status = await answers(`${LOCAL_CLOUD_URLS.site}${STATUS_PATH}`);
  const body = status?.ok ? ((await status.json().catch(() => null)) as { service?: string } | null) : null;
  if (body?.service !== STATUS_SERVICE_NAME) return false;
  const parts: [string, Promise<Response | null>][] = [
    ["Auth emulator", answers(`${LOCAL_CLOUD_URLS.auth}/emulator/v1/projects/${PROJECT_ID}/config`)],
    ["Functions emulator", answers(`${LOCAL_CLOUD_URLS.functions}/${PROJECT_ID}/us-central1/getStudentAccess`, { method: "POST", headers: { "content-type": "application/json" }, body: '{"data":null}' })],
    ["Firestore", answers(`${LOCAL_CLOUD_URLS.firestore}/v1/projects/${PROJECT_ID}/databases/(default)/documents:batchGet`, { method: "POST", body: '{"documents":[]}' })],
    ["Realtime Database", answers(`${LOCAL_CLOUD_URLS.database}/.json?ns=${DATABASE_NAMESPACE}&shallow=true`, { headers: { authorization: "Bearer owner" } })],
  ];
  const missing: string[] = [];
  for (const [name, probe] of parts) if ((await probe) === null) missing.push(name);
  if (missing.length > 0) {
    throw new Error(`A local cloud is partly running: ${missing.join(", ")} not answering. Stop it and start it again.`);
  }
  return true;
}

// Long enough for another process's start to finish (the emulators are the slow part).
const STARTING_CLOUD_WAIT_MS = 120_000;

async function becomesRunning(timeoutMs: number): Promise<boolean> {
  const deadline = Date.now() + timeoutMs;
  while (Date.now() < deadline) {
    if (await localCloudRunning().catch(() => false)) return true;
    await new Promise((r) => setTimeout(r, 1_000));
  }
  return false;
}

export async function startLocalCloud(options: StartOptions = {}): Promise<LocalCloud> {
  const log = options.log ?? (() => undefined);
  if (await localCloudRunning()) {
    if (options.reuseRunning === false) {
      throw new Error(`A local cloud is already running (see ${LOCAL_CLOUD_URLS.mailbox}).`);
    }
    log("Using the local cloud that is already running.");
    return { reused: true, stop: async () => undefined };
  }
  try {
    await assertPortsFree(HOST, NEEDED_PORTS);
  } catch (portsTaken) {
    // Another process may be starting a local cloud right now (two suites started together).
    if (options.reuseRunning === false || !(await becomesRunning(STARTING_CLOUD_WAIT_MS))) throw portsTaken;
    log("Using the local cloud that another process has just started.");
    return { reused: true, stop: async () => undefined };
  }

  const stops: (() => Promise<void>)[] = [];
  const stopAll = async () => {
    for (const stop of stops.splice(0).reverse()) {
      await stop().catch((error: unknown) => log(`While stopping: ${error instanceof Error ? error.message : error}`));
    }
  };
  try {
    const relayPage = await buildRelayPage(localRelaySettings());

    const database = await startDatabase({ host: HOST, port: DATABASE_PORT });
    stops.push(() => database.close());
    const firestore = await startFirestore({ host: HOST, port: FIRESTORE_PORT, projectId: PROJECT_ID });
    stops.push(() => firestore.close());

    log("Starting the Auth and Functions emulators (10–30 s)…");
    let emulatorsReady = false;
    const emulators = await startEmulators({
      projectId: PROJECT_ID,
      host: HOST,
      authPort: AUTH_PORT,
      functionsPort: FUNCTIONS_PORT,
      databaseEmulatorHost: `${HOST}:${DATABASE_PORT}`,
      databaseNamespace: DATABASE_NAMESPACE,
      // Start-up chatter only when debugging; afterwards the functions' own log lines.
      log: (line) => {
        if (emulatorsReady || debugEnabled()) options.emulatorLog?.(line);
      },
    });
    emulatorsReady = true;
    stops.push(() => emulators.stop());

    const site = await startSiteServer({
      host: HOST,
      port: MAILBOX_PORT,
      projectId: PROJECT_ID,
      relayPage,
      authEmulatorUrl: LOCAL_CLOUD_URLS.auth,
      relayConnectOrigins: [LOCAL_CLOUD_URLS.auth, LOCAL_CLOUD_URLS.functions],
    });
    stops.push(() => site.close());

    await loadSeed(SEED_TARGETS);
  } catch (error) {
    await stopAll();
    throw error;
  }

  let stopping: Promise<void> | null = null;
  return { reused: false, stop: () => (stopping ??= stopAll()) };
}

/** Empties both databases and loads the demo data set and roster again; removes every Auth account. */
export async function resetLocalData(): Promise<void> {
  await loadSeed(SEED_TARGETS);
  const response = await fetch(`${LOCAL_CLOUD_URLS.auth}/emulator/v1/projects/${PROJECT_ID}/accounts`, { method: "DELETE" });
  if (!response.ok) throw new Error(`Removing the Auth emulator's accounts failed: HTTP ${response.status}`);
}

/**
 * The newest unused sign-in link sent to an address (for the relay nonce, when given), as the
 * Auth emulator's action address: opening it redirects to the relay page.
 */
export async function latestSignInLink(email: string, nonce?: string): Promise<string | undefined> {
  return latestLinkFor(await listSignInLinks(LOCAL_CLOUD_URLS.auth, PROJECT_ID), email, nonce)?.link;
}

/** Like latestSignInLink, but waits (bounded) for the link to arrive. */
export async function waitForSignInLink(email: string, options: { nonce?: string; timeoutMs?: number } = {}): Promise<string> {
  const deadline = Date.now() + (options.timeoutMs ?? 10_000);
  for (;;) {
    const link = await latestSignInLink(email, options.nonce);
    if (link !== undefined) return link;
    if (Date.now() >= deadline) throw new Error(`No sign-in link for ${email} arrived in the local mailbox.`);
    await new Promise((r) => setTimeout(r, 200));
  }
}

function describeSeed(): string[] {
  const courses = Object.entries(catalogueDataSet().documents)
    .filter(([path]) => path.split("/").length === 2)
    .map(([path, c]) => `${path.split("/")[1]} (${c.mode}, ${c.status})`);
  const roster = DEMO_ROSTER.map((e) =>
    e.fullAccess ? `${e.email} (full access)` : `${e.email} (${e.courseIds?.length ? e.courseIds.join(", ") : "no courses"})`,
  );
  return [`  Courses:   ${courses.join("; ")}`, `  Enrolled:  ${roster.join("; ")}`, "             anyone else signs in but is not enrolled"];
}

async function main(): Promise<void> {
  const print = (line: string) => console.log(line);
  // Listen for Ctrl+C from the very start: a signal during start-up must still stop
  // whatever has been started by then.
  let signalled: NodeJS.Signals | null = null;
  let wake = () => undefined as void;
  const onSignal = (signal: NodeJS.Signals) => {
    if (signalled !== null) return;
    signalled = signal;
    print(`\n${signal}: stopping the local cloud…`);
    wake();
  };
  process.on("SIGINT", onSignal).on("SIGTERM", onSignal).on("SIGHUP", onSignal);

  const cloud = await startLocalCloud({ reuseRunning: false, log: print, emulatorLog: (line) => print(`  [emulators] ${line}`) });
  if (signalled === null) {
    print(
      [
        "",
        `QLM local cloud is running (project ${PROJECT_ID}):`,
        `  Firestore            ${LOCAL_CLOUD_URLS.firestore}`,
        `  Realtime Database    ${LOCAL_CLOUD_URLS.databaseWithNamespace}`,
        `  Auth emulator        ${LOCAL_CLOUD_URLS.auth}`,
        `  Functions emulator   ${LOCAL_CLOUD_URLS.functions}  (getStudentAccess, completeRelaySignIn)`,
        `  Sign-in relay page   ${LOCAL_CLOUD_URLS.relayPage}`,
        `  Local mailbox        ${LOCAL_CLOUD_URLS.mailbox}`,
        "Demo data:",
        ...describeSeed(),
        "Press Ctrl+C to stop.",
      ].join("\n"),
    );
    await new Promise<void>((resolve) => (wake = resolve));
  }
  await cloud.stop();
  print("Local cloud stopped.");
  process.exit(0);
}

if (process.argv[1] && import.meta.url === pathToFileURL(resolve(process.argv[1])).href) {
  main().catch((error: unknown) => {
    console.error(error instanceof Error ? error.message : error);
    process.exit(1);
  });
}

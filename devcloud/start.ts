// The local cloud's start-up sequence: our Firestore and Realtime Database services,
// firebase-tools' Auth and Functions emulators (running cloud/functions, reached by students
// through a pass-through that network cuts govern too), and the course site's
// stand-in with the sign-in relay page and the local mailbox, loaded with the demo data set and
// roster. startLocalCloud() reuses a local cloud that is already running, or starts one that its
// stop() takes down again.

import { buildRelayPage } from "../cloud/hosting/build-relay.ts";
import type { RelayPageSettings } from "../cloud/hosting/auth-relay/settings.ts";
import {
  AUTH_PORT,
  DATABASE_NAMESPACE,
  DATABASE_PORT,
  EMULATOR_HUB_PORT,
  EMULATOR_LOGGING_PORT,
  FIRESTORE_PORT,
  FUNCTIONS_EMULATOR_PORT,
  FUNCTIONS_PORT,
  HOST,
  LOCAL_CLOUD_URLS,
  LOCAL_WEB_SETTINGS,
  MAILBOX_PORT,
  PROJECT_ID,
  debugEnabled,
} from "./config.ts";
import { loadCloudRules } from "./cloud-rules.ts";
import { syncCourseAccess } from "./course-access-sync.ts";
import { startEmulators } from "./emulators.ts";
import { startFunctionsFront } from "./functions-front.ts";
import { STATUS_PATH, STATUS_SERVICE_NAME, startSiteServer } from "./mailbox/site-server.ts";
import { ClientGate } from "./client-gate.ts";
import { assertPortsFree } from "./port-check.ts";
import { loadSeed, type SeedTargets } from "./seed/load.ts";
import { startDatabase, startFirestore } from "./services.ts";
import { handleControl } from "./test-controls.ts";

export const SEED_TARGETS: SeedTargets = {
  projectId: PROJECT_ID,
  firestoreUrl: LOCAL_CLOUD_URLS.firestore,
  databaseUrl: LOCAL_CLOUD_URLS.database,
  databaseNamespace: DATABASE_NAMESPACE,
};

const NEEDED_PORTS = [
  { port: FIRESTORE_PORT, role: "Firestore" },
  { port: DATABASE_PORT, role: "Realtime Database" },
  { port: AUTH_PORT, role: "Auth emulator" },
  { port: FUNCTIONS_PORT, role: "Functions (students' address)" },
  { port: FUNCTIONS_EMULATOR_PORT, role: "Functions emulator" },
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
    ["Functions emulator", answers(`${LOCAL_CLOUD_URLS.functionsEmulator}/${PROJECT_ID}/us-central1/getStudentAccess`, { method: "POST", headers: { "content-type": "application/json" }, body: '{"data":null}' })],
    // As the cloud's own side, so a network cut that a test made does not count as a missing part.
    ["Firestore", answers(`${LOCAL_CLOUD_URLS.firestore}/v1/projects/${PROJECT_ID}/databases/(default)/documents:batchGet`, { method: "POST", body: '{"documents":[]}', headers: { authorization: "Bearer owner" } })],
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
    const rules = loadCloudRules();
    const relayPage = await buildRelayPage(localRelaySettings());

    // Students' clients are kept out until the data set is loaded: after a restart they meet an
    // outage and then the data, never an empty database that refuses their listens.
    const gate = new ClientGate({ loaded: false });
    let loaded = false;
    const database = await startDatabase({ host: HOST, port: DATABASE_PORT, rules: rules.database, gate });
    stops.push(() => database.close());
    const firestore = await startFirestore({ host: HOST, port: FIRESTORE_PORT, projectId: PROJECT_ID, rules: rules.firestore, gate });
    stops.push(() => firestore.close());
    // What the deployed function syncCourseAccess does, for every writer of the roster.
    syncCourseAccess({ database: database.database(DATABASE_NAMESPACE), firestore: firestore.store, projectId: PROJECT_ID });

    log("Starting the Auth and Functions emulators (10–30 s)…");
    let emulatorsReady = false;
    const emulators = await startEmulators({
      projectId: PROJECT_ID,
      host: HOST,
      authPort: AUTH_PORT,
      functionsPort: FUNCTIONS_EMULATOR_PORT,
      databaseEmulatorHost: `${HOST}:${DATABASE_PORT}`,
      databaseNamespace: DATABASE_NAMESPACE,
      // Start-up chatter only when debugging; afterwards the functions' own log lines.
      log: (line) => {
        if (emulatorsReady || debugEnabled()) options.emulatorLog?.(line);
      },
    });
    emulatorsReady = true;
    stops.push(() => emulators.stop());
    const functionsFront = await startFunctionsFront({
      host: HOST,
      port: FUNCTIONS_PORT,
      emulator: { host: HOST, port: FUNCTIONS_EMULATOR_PORT },
      gate,
    });
    stops.push(() => functionsFront.close());

    const site = await startSiteServer({
      host: HOST,
      port: MAILBOX_PORT,
      projectId: PROJECT_ID,
      relayPage,
      authEmulatorUrl: LOCAL_CLOUD_URLS.auth,
      relayConnectOrigins: [LOCAL_CLOUD_URLS.auth, LOCAL_CLOUD_URLS.functions],
      controls: (method, url) => handleControl(method, url, { gate, database: database.database(DATABASE_NAMESPACE), clientListens: database.clientListens }),
      ready: () => loaded,
    });
    stops.push(() => site.close());

    await loadSeed(SEED_TARGETS);
    gate.markLoaded();
    loaded = true;
  } catch (error) {
    await stopAll();
    throw error;
  }

  let stopping: Promise<void> | null = null;
  return { reused: false, stop: () => (stopping ??= stopAll()) };
}


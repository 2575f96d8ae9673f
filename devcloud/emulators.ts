// Starts and stops firebase-tools' Auth and Functions emulators for the local cloud,
// running the functions of cloud/functions with the settings in cloud/firebase.json.
//
// firebase-tools runs the functions in child processes of its own, so it is started (under
// emulator-guard.mjs) as a new process group, and whatever is left of that group is killed
// when it stops. The guard also stops it should this process end without stopping it.

import { spawn, type ChildProcess } from "node:child_process";
import { existsSync } from "node:fs";
import { createRequire } from "node:module";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

export const CLOUD_DIR = join(dirname(fileURLToPath(import.meta.url)), "..", "cloud");
const FUNCTIONS_DIR = join(CLOUD_DIR, "functions");
const GUARD = join(dirname(fileURLToPath(import.meta.url)), "emulator-guard.mjs");

export interface EmulatorSettings {
  projectId: string;
  host: string;
  authPort: number;
  functionsPort: number;
  /** host:port of the Realtime Database the functions read and write through firebase-admin. */
  databaseEmulatorHost: string;
  /** The database's namespace, e.g. "demo-qlm-default-rtdb". */
  databaseNamespace: string;
  /** Receives each line the emulators print. */
  log?: (line: string) => void;
  /** Upper bound for the emulators to come up (the first start takes about 8 s). */
  startTimeoutMs?: number;
}

export interface Emulators {
  authUrl: string;
  functionsUrl: string;
  stop(): Promise<void>;
}

const DEFAULT_START_TIMEOUT_MS = 90_000;
const STOP_GRACE_MS = 15_000;
const LOG_TAIL_LINES = 60;
const ANSI_ESCAPES = /\u001b\[[0-9;]*[A-Za-z]/g;

function firebaseCli(): string {
  const require = createRequire(import.meta.url);
  try {
    const manifest = require.resolve("firebase-tools/package.json");
    return join(dirname(manifest), "lib", "bin", "firebase.js");
  } catch {
    throw new Error("firebase-tools is not installed. Run `npm ci` in the repository root first.");
  }
}

/** Installs the functions' own dependencies on first use (a fresh checkout has none). */
async function ensureFunctionDependencies(log: (line: string) => void): Promise<void> {
  if (existsSync(join(FUNCTIONS_DIR, "node_modules", "firebase-functions", "package.json"))) return;
  log("Installing the Cloud Functions' dependencies (npm ci --prefix cloud/functions)…");
  const npm = process.platform === "win32" ? "npm.cmd" : "npm";
  const code = await new Promise<number | null>((resolve, reject) => {
    const child = spawn(npm, ["ci", "--no-audit", "--no-fund", "--prefix", FUNCTIONS_DIR], { stdio: ["ignore", "inherit", "inherit"] });
    child.once("error", reject);
    child.once("exit", resolve);
  });
  if (code !== 0) throw new Error(`npm ci --prefix cloud/functions failed (exit code ${code}).`);
}

function isRunning(child: ChildProcess): boolean {
  return child.exitCode === null && child.signalCode === null;
}

function groupAlive(pid: number): boolean {
  try {
    process.kill(-pid, 0);
    return true;
  } catch {
    return false;
  }
}

async function waitFor(condition: () => boolean | Promise<boolean>, timeoutMs: number, pollMs = 200): Promise<boolean> {
  const deadline = Date.now() + timeoutMs;
  while (Date.now() < deadline) {
    if (await condition()) return true;
    await new Promise((r) => setTimeout(r, pollMs));
  }
  return condition();
}

// Ready means: the Auth emulator answers, and the Functions emulator has loaded our code
// (an unknown function would answer 404; ours refuses a signed-out caller).
async function emulatorsReady(authUrl: string, functionsUrl: string, projectId: string): Promise<boolean> {
  try {
    const auth = await fetch(`${authUrl}/emulator/v1/projects/${projectId}/config`);
    if (!auth.ok) return false;
    const probe = await fetch(`${functionsUrl}/${projectId}/us-central1/getStudentAccess`, {
      method: "POST",
      headers: { "content-type": "application/json" },
      body: JSON.stringify({ data: null }),
    });
    const body = (await probe.json().catch(() => null)) as { error?: { status?: string } } | null;
    return body?.error?.status === "UNAUTHENTICATED";
  } catch {
    return false;
  }
}

export async function startEmulators(settings: EmulatorSettings): Promise<Emulators> {
  const log = settings.log ?? (() => undefined);
  const cli = firebaseCli();
  await ensureFunctionDependencies(log);

  const authUrl = `http://${settings.host}:${settings.authPort}`;
  const functionsUrl = `http://${settings.host}:${settings.functionsPort}`;
  const tail: string[] = [];
  const child = spawn(process.execPath, [GUARD, cli, "emulators:start", "--project", settings.projectId, "--only", "auth,functions"], {
    cwd: CLOUD_DIR,
    detached: true,
    // The guard watches its input: it closes when this process ends, however it ends.
    stdio: ["pipe", "pipe", "pipe"],
    env: {
      ...process.env,
      // firebase-admin in the functions reaches our own Realtime Database service.
      FIREBASE_DATABASE_EMULATOR_HOST: settings.databaseEmulatorHost,
      // Without it firebase-tools gives the functions https://<project>.firebaseio.com,
      // whose namespace is the bare project id.
      DATABASE_URL: `https://${settings.databaseNamespace}.firebaseio.com`,
      NO_UPDATE_NOTIFIER: "1",
      FORCE_COLOR: "0",
    },
  });
  const pid = child.pid!;
  const onOutput = (chunk: Buffer) => {
    // firebase-tools colours its output even into a pipe.
    for (const line of chunk.toString("utf8").replace(ANSI_ESCAPES, "").split(/\r?\n/)) {
      if (line.trim() === "") continue;
      tail.push(line);
      if (tail.length > LOG_TAIL_LINES) tail.shift();
      log(line);
    }
  };
  child.stdout!.on("data", onOutput);
  child.stderr!.on("data", onOutput);
  const exited = new Promise<void>((resolve) => child.once("exit", () => resolve()));
  // Should this process end without stopping the emulators (an uncaught error, a test
  // runner quitting), take them along rather than leave them holding the ports.
  const killOnExit = () => {
    if (groupAlive(pid)) process.kill(-pid, "SIGTERM");
  };
  process.once("exit", killOnExit);

  async function stop(): Promise<void> {
    process.off("exit", killOnExit);
    if (isRunning(child)) {
      // firebase-tools shuts its emulators down on SIGTERM; anything left is killed.
      process.kill(pid, "SIGTERM");
      let grace: NodeJS.Timeout | undefined;
      await Promise.race([exited, new Promise((r) => (grace = setTimeout(r, STOP_GRACE_MS)))]);
      clearTimeout(grace);
    }
    if (groupAlive(pid)) {
      process.kill(-pid, "SIGKILL");
      await waitFor(() => !groupAlive(pid), 5_000, 50);
    }
    child.stdin!.destroy();
  }

  const ready = await waitFor(
    async () => !isRunning(child) || (await emulatorsReady(authUrl, functionsUrl, settings.projectId)),
    settings.startTimeoutMs ?? DEFAULT_START_TIMEOUT_MS,
    250,
  );
  if (!isRunning(child) || !ready) {
    const why = isRunning(child) ? "did not become ready in time" : `exited (code ${child.exitCode})`;
    await stop();
    throw new Error(`The Auth and Functions emulators ${why}. Their last output:\n${tail.join("\n")}`);
  }
  return { authUrl, functionsUrl, stop };
}

// Drives the real program through WebKitWebDriver. Each app gets its own driver process,
// because the program inherits the driver's environment (its data folders among them).

import { spawn, type ChildProcess } from "node:child_process";
import { chmodSync, existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, writeFileSync } from "node:fs";
import { createServer } from "node:net";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { Builder, type WebDriver } from "selenium-webdriver";
import { withTimeout } from "../model/with-timeout.ts";
import { assertDisplay, ON_WAYLAND } from "./display.ts";

export const ROOT = resolve(import.meta.dirname, "..");
export const BINARY = process.env.QLM_BINARY ?? join(ROOT, "build", "src", "qlm-student");
export const APP_ORIGIN = "qlm://localhost";

export interface App {
  driver: WebDriver;
  dataHome: string;
  /** What the driver and the program (which inherits the driver's stream) wrote to standard error so far. */
  log(): string;
  /** The program's process id. */
  pid(): number;
  /**
   * Attaches a new WebDriver session to the running program and makes it `driver`: WebKitWebDriver
   * ends its session when the page's web process dies, while the program itself carries on.
   */
  reattach(): Promise<void>;
  stop(): Promise<void>;
}

export interface StartOptions {
  /** Reuse to keep the web view's stored data (local storage, IndexedDB) across restarts. */
  dataHome?: string;
  env?: Record<string, string>;
  /** Another program driven the same way (the benchmark's bare window): its file, switches and name. */
  program?: { binary: string; args: string[]; browserName: string };
  /** Let the web engine composite with OpenGL (default: off, as software rendering under Xvfb is steadier). */
  compositing?: boolean;
}

export function freePort(): Promise<number> {
  return new Promise((resolvePort, reject) => {
    const server = createServer();
    server.once("error", reject);
    server.listen(0, "127.0.0.1", () => {
      const { port } = server.address() as { port: number };
      server.close(() => resolvePort(port));
    });
  });
}

async function waitForDriver(port: number, driver: ChildProcess): Promise<void> {
  const deadline = Date.now() + 15_000;
  while (Date.now() < deadline) {
    if (driver.exitCode !== null) throw new Error(`WebKitWebDriver exited with ${driver.exitCode}`);
    try {
      const res = await fetch(`http://127.0.0.1:${port}/status`);
      if (res.ok) return;
    } catch {
      // not listening yet
    }
    await new Promise((r) => setTimeout(r, 100));
  }
  throw new Error("WebKitWebDriver did not start");
}

/** The error of a step that took longer than `ms`. */
const timedOut = (what: string, ms: number) => () => new Error(`${what} timed out after ${ms} ms`);

/**
 * The program's environment: its own data folders under `dataHome`, software rendering unless
 * asked, and GTK's back end for the journeys' display (under Wayland, no X display at all).
 */
function programEnv(dataHome: string, options: StartOptions): Record<string, string | undefined> {
  const env: Record<string, string | undefined> = {
    ...process.env,
    GDK_BACKEND: ON_WAYLAND ? "wayland" : "x11",
    XDG_DATA_HOME: join(dataHome, "data"),
    XDG_CACHE_HOME: join(dataHome, "cache"),
    XDG_CONFIG_HOME: join(dataHome, "config"),
    WEBKIT_DISABLE_COMPOSITING_MODE: "1",
    ...options.env,
  };
  if (options.compositing) delete env.WEBKIT_DISABLE_COMPOSITING_MODE;
  if (ON_WAYLAND) delete env.DISPLAY;
  return env;
}

/** A WebKitWebDriver session attached to a running program's inspector server at `target` ("host:port"). */
async function attachDriver(target: string, onLog: (chunk: string) => void): Promise<{ driver: WebDriver; process: ChildProcess }> {
  const port = await freePort();
  const next = spawn("WebKitWebDriver", [`--port=${port}`, "--host=127.0.0.1", `--target=${target}`], {
    stdio: ["ignore", "ignore", "pipe"],
  });
  next.stderr?.on("data", (chunk) => onLog(String(chunk)));
  try {
    await waitForDriver(port, next);
    const session = new Builder().usingServer(`http://127.0.0.1:${port}`).withCapabilities({ browserName: "qlm-student" }).build();
    const driver = await withTimeout(Promise.resolve(session), 30_000, timedOut("Attaching a WebDriver session", 30_000));
    await driver.getSession();
    return { driver, process: next };
  } catch (error) {
    next.kill("SIGKILL");
    throw error;
  }
}

export async function startApp(options: StartOptions = {}): Promise<App> {
  const started = options.program ?? { binary: BINARY, args: ["--automation"], browserName: "qlm-student" };
  if (!existsSync(started.binary)) throw new Error(`Program not built: ${started.binary}`);
  assertDisplay();
  const dataHome = options.dataHome ?? mkdtempSync(join(tmpdir(), "qlm-e2e-"));
  const port = await freePort();
  const env = programEnv(dataHome, options);
  const driverProcess = spawn("WebKitWebDriver", [`--port=${port}`, "--host=127.0.0.1"], {
    env,
    stdio: ["ignore", "ignore", "pipe"],
  });
  let driverLog = "";
  driverProcess.stderr?.on("data", (chunk) => (driverLog += chunk));
  try {
    await waitForDriver(port, driverProcess);
    const session = new Builder()
      .usingServer(`http://127.0.0.1:${port}`)
      .withCapabilities({
        browserName: started.browserName,
        "webkitgtk:browserOptions": { binary: started.binary, args: started.args },
      })
      .build();
    // A program that does not accept automation makes session creation hang.
    const driver = await withTimeout(Promise.resolve(session), 30_000, timedOut("Creating the WebDriver session", 30_000));
    await driver.getSession();
    const drivers: ChildProcess[] = [driverProcess];
    let program: number | undefined;
    let attached = false;
    const app: App = {
      driver,
      dataHome,
      log: () => driverLog,
      pid() {
        program ??= childProcesses(driverProcess.pid!, "qlm-student")[0];
        if (program === undefined) throw new Error("The program is not running");
        return program;
      },
      async reattach() {
        const target = readFileSync(`/proc/${app.pid()}/environ`, "utf8")
          .split("\0")
          .find((entry) => entry.startsWith("WEBKIT_INSPECTOR_SERVER="))
          ?.slice("WEBKIT_INSPECTOR_SERVER=".length);
        if (!target) throw new Error("The program has no inspector server to attach to");
        const attachedDriver = await attachDriver(target, (chunk) => (driverLog += chunk));
        drivers.push(attachedDriver.process);
        app.driver = attachedDriver.driver;
        attached = true;
      },
      async stop() {
        try {
          await withTimeout(app.driver.quit(), 15_000, timedOut("Closing the program", 15_000));
        } finally {
          // A session attached to the running program leaves it open when it ends.
          if (attached && program !== undefined && isRunning(program)) {
            process.kill(program, "SIGTERM");
            const deadline = Date.now() + 10_000;
            while (isRunning(program) && Date.now() < deadline) await new Promise((r) => setTimeout(r, 100));
          }
          for (const each of drivers) each.kill("SIGTERM");
        }
      },
    };
    return app;
  } catch (error) {
    driverProcess.kill("SIGKILL");
    throw new Error(`${(error as Error).message}\n${driverLog}`);
  }
}

/** The program started straight from a terminal-like parent rather than by WebKitWebDriver. */
export interface LaunchedProgram {
  /** The program's process id, which is also its process group's: signals can go to the whole group. */
  pid: number;
  /** A WebDriver session attached to the program through its inspector server. */
  driver: WebDriver;
  /** What the program wrote to standard error so far. */
  stderr(): string;
  /** Settles when the program has ended, with its exit status or the signal that ended it. */
  exited: Promise<{ code: number | null; signal: NodeJS.Signals | null }>;
  /** Ends the attached session's driver and, should it still run, the program's process group. */
  stop(): Promise<void>;
}

/**
 * Starts the program as a terminal would: directly, as the leader of its own process group, so a
 * test can signal the whole group as Ctrl+C does. The driver attaches afterwards, from outside
 * that group.
 */
export async function launchProgram(
  options: Omit<StartOptions, "program"> & {
    /** Start it with SIGINT ignored, as a script's background job is (scripts/run.sh starts it so). */
    ignoringInterrupt?: boolean;
  } = {},
): Promise<LaunchedProgram> {
  if (!existsSync(BINARY)) throw new Error(`Program not built: ${BINARY}`);
  assertDisplay();
  const dataHome = options.dataHome ?? mkdtempSync(join(tmpdir(), "qlm-e2e-"));
  const target = `127.0.0.1:${await freePort()}`;
  // The shell sets the ignoring and then becomes the program, keeping its process id.
  const command: [string, string[]] = options.ignoringInterrupt
    ? ["/bin/sh", ["-c", 'trap "" INT; exec "$0" "$@"', BINARY, "--automation"]]
    : [BINARY, ["--automation"]];
  const program = spawn(...command, {
    env: { ...programEnv(dataHome, options), WEBKIT_INSPECTOR_SERVER: target },
    stdio: ["ignore", "ignore", "pipe"],
    detached: true,
  });
  let stderr = "";
  let driverLog = "";
  program.stderr?.on("data", (chunk) => (stderr += chunk));
  const exited = new Promise<{ code: number | null; signal: NodeJS.Signals | null }>((resolveExit) =>
    program.once("exit", (code, signal) => resolveExit({ code, signal })),
  );
  const endGroup = () => {
    if (program.exitCode === null && program.signalCode === null) process.kill(-program.pid!, "SIGKILL");
  };
  // The inspector server listens once the program has set up its web view.
  const deadline = Date.now() + 30_000;
  for (;;) {
    try {
      const attached = await attachDriver(target, (chunk) => (driverLog += chunk));
      return {
        pid: program.pid!,
        driver: attached.driver,
        stderr: () => stderr,
        exited,
        async stop() {
          attached.process.kill("SIGTERM");
          endGroup();
          await exited;
        },
      };
    } catch (error) {
      if (Date.now() > deadline || program.exitCode !== null || program.signalCode !== null) {
        endGroup();
        throw new Error(`${(error as Error).message}\n${driverLog}\n${stderr}`);
      }
      await new Promise((r) => setTimeout(r, 500));
    }
  }
}

/**
 * Ends the program and its web engine's processes (web and network) at once with SIGKILL, as a
 * power cut or the session's out-of-memory killer ends them. Killed alone, the program leaves the
 * network process to write what it holds for the page before it ends (bench/crash-persistence.ts).
 * The app's driver session is gone afterwards: start the program again on the same data folder.
 */
export function crash(app: App): void {
  const program = app.pid();
  const helpers = [...childProcesses(program, "WebKitWebProces"), ...childProcesses(program, "WebKitNetworkPr")];
  for (const pid of [program, ...helpers]) process.kill(pid, "SIGKILL");
}

/** The process group of process `pid`, or undefined once it is gone. */
export function processGroup(pid: number): number | undefined {
  const stat = processStat(pid);
  return stat?.pgrp;
}

/** A process's command name, state letter, parent and process group, from /proc; undefined once it is gone. */
function processStat(pid: number | string): { comm: string; state: string; ppid: number; pgrp: number } | undefined {
  let stat: string;
  try {
    stat = readFileSync(`/proc/${pid}/stat`, "utf8");
  } catch {
    return undefined;
  }
  // "pid (comm) state ppid ...": the command name may hold anything, up to the last ")".
  const close = stat.lastIndexOf(")");
  const [state, ppid, pgrp] = stat.slice(close + 2).split(" ");
  return { comm: stat.slice(stat.indexOf("(") + 1, close), state, ppid: Number(ppid), pgrp: Number(pgrp) };
}

/** Whether process `pid` exists and has not ended (a zombie has). */
export function isRunning(pid: number): boolean {
  const stat = processStat(pid);
  return stat !== undefined && stat.state !== "Z" && stat.state !== "X";
}

/** The ids of the running child processes of `parent` whose command name starts with `name`. */
export function childProcesses(parent: number, name: string): number[] {
  return readdirSync("/proc")
    .filter((entry) => /^\d+$/.test(entry))
    .map(Number)
    .filter((pid) => {
      const stat = processStat(pid);
      return stat?.ppid === parent && stat.comm.startsWith(name) && isRunning(pid);
    });
}

/** Waits until `probe` (run here) returns a truthy value, and returns it. */
export async function waitFor<T>(probe: () => T | undefined | false, what: string, timeoutMs = 20_000): Promise<T> {
  const deadline = Date.now() + timeoutMs;
  while (Date.now() < deadline) {
    const value = probe();
    if (value) return value;
    await new Promise((r) => setTimeout(r, 100));
  }
  throw new Error(`Timed out waiting for ${what}`);
}

/** Waits until `condition` (run in the page) returns a truthy value, and returns it. */
export async function waitInPage<T>(driver: WebDriver, condition: string, timeoutMs = 20_000): Promise<T> {
  const deadline = Date.now() + timeoutMs;
  let last: unknown;
  while (Date.now() < deadline) {
    try {
      last = await driver.executeScript(`return (${condition});`);
    } catch (error) {
      // A wait across a navigation may run while the old document unloads: ask the new one next.
      if (!(error instanceof Error && error.name === "NoSuchFrameError")) throw error;
      last = undefined;
    }
    if (last) return last as T;
    await new Promise((r) => setTimeout(r, 100));
  }
  throw new Error(`Timed out waiting for ${condition}; last value ${JSON.stringify(last)}`);
}

/**
 * Loads `path` in the program's page and waits until a new document has replaced the old one, so
 * a wait that follows never reads the page being left (it may show the same screen).
 */
export async function navigateTo(driver: WebDriver, path: string, timeoutMs = 30_000): Promise<void> {
  await driver.executeScript("window.__qlmLeftDocument = true; location.assign(arguments[0]);", path);
  await waitInPage(driver, `window.__qlmLeftDocument !== true && document.readyState !== "loading"`, timeoutMs);
}

/** Calls a native command through the page's bridge and reports how it settled. */
export async function callBridge(
  driver: WebDriver,
  command: string,
  args?: unknown,
): Promise<{ ok: boolean; value?: unknown; error?: unknown; errorType?: string }> {
  return (await driver.executeAsyncScript(
    `const done = arguments[arguments.length - 1];
     const call = arguments[1] === null ? window.__QLM_HOST__.invoke(arguments[0]) : window.__QLM_HOST__.invoke(arguments[0], arguments[1]);
     call.then((value) => done({ ok: true, value }), (error) => done({ ok: false, error: typeof error === "string" ? error : String(error), errorType: typeof error }));`,
    command,
    args === undefined ? null : args,
  )) as { ok: boolean; value?: unknown; error?: unknown; errorType?: string };
}

/** A desktop entry that records every address the desktop asks it to open. */
export function installLinkCatcher(dataHome: string): string {
  const log = join(dataHome, "opened-links.txt");
  const script = join(dataHome, "catch-link.sh");
  writeFileSync(script, `#!/bin/sh\nprintf '%s\\n' "$1" >> '${log}'\n`);
  chmodSync(script, 0o755);
  mkdirSync(join(dataHome, "data", "applications"), { recursive: true });
  mkdirSync(join(dataHome, "config"), { recursive: true });
  writeFileSync(
    join(dataHome, "data", "applications", "qlm-link-catcher.desktop"),
    `[Desktop Entry]\nType=Application\nName=Link catcher\nExec=${script} %u\nMimeType=x-scheme-handler/http;x-scheme-handler/https;x-scheme-handler/mailto;\nNoDisplay=true\n`,
  );
  writeFileSync(
    join(dataHome, "config", "mimeapps.list"),
    "[Default Applications]\nx-scheme-handler/http=qlm-link-catcher.desktop\nx-scheme-handler/https=qlm-link-catcher.desktop\nx-scheme-handler/mailto=qlm-link-catcher.desktop\n",
  );
  return log;
}

// A private session bus with its own accessibility bus (at-spi2-core), for journeys that read the
// program's accessibility tree as a screen reader does. The test harness turns the toolkit's
// accessibility bridge off for every other program instance (NO_AT_BRIDGE=1); a program started
// with `env` below has it on and talks to these buses only.

import { execFile, spawn, type ChildProcess } from "node:child_process";
import { createInterface } from "node:readline";
import { join } from "node:path";
import { ROOT } from "./harness.ts";

const PYTHON = "/usr/bin/python3";
const TREE_SCRIPT = join(ROOT, "e2e", "atspi-tree.py");

export interface AccessibleNode {
  role: string;
  name: string;
  description: string;
  depth: number;
  attributes: Record<string, string>;
}

export interface AccessibilityBus {
  /** The environment a program needs to expose its accessibility tree on these buses. */
  env: Record<string, string>;
  /** The accessibility tree of the program with process id `pid`, depth first. */
  tree(pid: number): Promise<AccessibleNode[]>;
  stop(): Promise<void>;
}

function run(file: string, args: string[], env: NodeJS.ProcessEnv): Promise<string> {
  return new Promise((resolveRun, reject) => {
    execFile(file, args, { env, maxBuffer: 64 * 1024 * 1024, timeout: 120_000 }, (error, stdout, stderr) => {
      if (error) reject(new Error(`${file} ${args.join(" ")} failed: ${error.message}\n${stderr}`));
      else resolveRun(stdout);
    });
  });
}

function firstLine(child: ChildProcess, what: string): Promise<string> {
  return new Promise((resolveLine, reject) => {
    const lines = createInterface({ input: child.stdout! });
    const timer = setTimeout(() => reject(new Error(`${what} printed no address`)), 30_000);
    lines.once("line", (line) => {
      clearTimeout(timer);
      lines.close();
      resolveLine(line.trim());
    });
    child.once("exit", (code) => reject(new Error(`${what} exited with ${code}`)));
  });
}

export async function startAccessibilityBus(): Promise<AccessibilityBus> {
  const children: ChildProcess[] = [];
  const stop = async () => {
    for (const child of children.reverse()) {
      if (child.exitCode === null) child.kill("SIGTERM");
    }
  };
  try {
    const session = spawn("dbus-daemon", ["--session", "--nofork", "--print-address=1"], { stdio: ["ignore", "pipe", "ignore"] });
    children.push(session);
    const address = await firstLine(session, "dbus-daemon");
    const busEnv: NodeJS.ProcessEnv = { ...process.env, DBUS_SESSION_BUS_ADDRESS: address };
    delete busEnv.AT_SPI_BUS_ADDRESS;
    // The session bus starts at-spi2-core's bus launcher on the first call to org.a11y.Bus (and
    // the launcher ends with the session bus); turning accessibility on there is what a desktop's
    // screen-reader switch does.
    const deadline = Date.now() + 30_000;
    for (;;) {
      try {
        await run(
          "dbus-send",
          ["--session", "--dest=org.a11y.Bus", "--print-reply", "/org/a11y/bus", "org.freedesktop.DBus.Properties.Set", "string:org.a11y.Status", "string:IsEnabled", "variant:boolean:true"],
          busEnv,
        );
        break;
      } catch (error) {
        if (Date.now() > deadline) throw error;
        await new Promise((r) => setTimeout(r, 200));
      }
    }
    return {
      env: { DBUS_SESSION_BUS_ADDRESS: address, NO_AT_BRIDGE: "0" },
      async tree(pid) {
        return JSON.parse(await run(PYTHON, [TREE_SCRIPT, String(pid)], busEnv)) as AccessibleNode[];
      },
      stop,
    };
  } catch (error) {
    await stop();
    throw error;
  }
}

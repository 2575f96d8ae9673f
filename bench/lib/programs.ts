// Starting the program and the bare window the way the end-to-end journeys do (WebKitWebDriver,
// fresh data folders unless told otherwise), with the moment of exec recorded, and reading what
// their process trees use: CPU time, context switches, proportional set size.
import { chmodSync, mkdtempSync, readdirSync, readFileSync, writeFileSync } from "node:fs";
import { execFileSync } from "node:child_process";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { ROOT, BINARY, startApp, type App } from "../../e2e/harness.ts";

export const BARE_BINARY = process.env.QLM_BARE_BINARY ?? join(ROOT, "build", "bench", "qlm-bare-window");

export type ProgramKind = "program" | "bare" | "bare-scheme" | "bare-isolated";

export interface Launched {
  kind: ProgramKind;
  app: App;
  /** The process id of the program (the same before and after exec). */
  pid: number;
  /** Wall-clock time of the exec, in milliseconds since the epoch. */
  execAt: number;
}

export interface LaunchOptions {
  dataHome?: string;
  env?: Record<string, string>;
  compositing?: boolean;
}

/** Starts `kind` through a launcher that notes the time and its process id just before exec. */
export async function launch(kind: ProgramKind, options: LaunchOptions = {}): Promise<Launched> {
  const dir = mkdtempSync(join(tmpdir(), "qlm-bench-launch-"));
  const stamp = join(dir, "exec-stamp");
  const launcher = join(dir, "launch");
  const binary = kind === "program" ? BINARY : BARE_BINARY;
  // bash's own clock, so no process is started between the stamp and the exec.
  writeFileSync(launcher, `#!/bin/bash\nprintf '%s %s\\n' "$EPOCHREALTIME" "$$" > '${stamp}'\nexec '${binary}' "$@"\n`);
  chmodSync(launcher, 0o755);
  const args = { program: [], bare: [], "bare-scheme": ["--scheme"], "bare-isolated": ["--isolated"] }[kind];
  const browserName = kind === "program" ? "qlm-student" : "qlm-bare-window";
  const app = await startApp({ ...options, program: { binary: launcher, args: ["--automation", ...args], browserName } });
  const [seconds, pid] = readFileSync(stamp, "utf8").trim().split(" ");
  return { kind, app, pid: Number(pid), execAt: Number(seconds.replace(",", ".")) * 1000 };
}

const TICKS_PER_SECOND = Number(execFileSync("getconf", ["CLK_TCK"]).toString().trim()) || 100;

function stat(pid: number): { ppid: number; comm: string; cpuMs: number } | undefined {
  try {
    const text = readFileSync(`/proc/${pid}/stat`, "utf8");
    const close = text.lastIndexOf(")");
    const comm = text.slice(text.indexOf("(") + 1, close);
    const fields = text.slice(close + 2).split(" ");
    // After the name: state, ppid, …; utime and stime are the 12th and 13th.
    return { ppid: Number(fields[1]), comm, cpuMs: ((Number(fields[11]) + Number(fields[12])) * 1000) / TICKS_PER_SECOND };
  } catch {
    return undefined;
  }
}

/**
 * The program's process and the web engine's processes below it (web, network and any other
 * auxiliary process). Shells and programs the student started in the terminal are not counted.
 */
export function processTree(root: number): number[] {
  const children = new Map<number, number[]>();
  for (const name of readdirSync("/proc")) {
    if (!/^\d+$/.test(name)) continue;
    const info = stat(Number(name));
    if (!info) continue;
    const list = children.get(info.ppid) ?? [];
    list.push(Number(name));
    children.set(info.ppid, list);
  }
  const tree = [root];
  for (const child of children.get(root) ?? []) {
    if (stat(child)?.comm.startsWith("WebKit")) tree.push(child);
  }
  return tree;
}

/** CPU time (user + system) used so far by the processes, in milliseconds. */
export function cpuMs(pids: number[]): number {
  return pids.reduce((sum, pid) => sum + (stat(pid)?.cpuMs ?? 0), 0);
}

/** Context switches so far of every thread of the processes, voluntary and forced, by thread id. */
export function contextSwitches(pids: number[]): Map<string, number> {
  const counts = new Map<string, number>();
  for (const pid of pids) {
    let tasks: string[] = [];
    try {
      tasks = readdirSync(`/proc/${pid}/task`);
    } catch {
      continue;
    }
    for (const task of tasks) {
      try {
        const status = readFileSync(`/proc/${pid}/task/${task}/status`, "utf8");
        let total = 0;
        for (const match of status.matchAll(/^(?:non)?voluntary_ctxt_switches:\s+(\d+)/gm)) total += Number(match[1]);
        counts.set(`${pid}/${task}`, total);
      } catch {
        // the thread ended meanwhile
      }
    }
  }
  return counts;
}

/** Context switches between two readings: threads that ended meanwhile are lost, new ones count in full. */
export function switchesBetween(before: Map<string, number>, after: Map<string, number>): number {
  let total = 0;
  for (const [thread, count] of after) total += count - (before.get(thread) ?? 0);
  return total;
}

export interface Memory {
  /** Proportional set size: private pages plus a share of every page mapped by other processes. */
  pss: number;
  /** Private pages only (unique set size), which no other process on the machine changes. */
  private: number;
}

/** Memory of the processes in MB (10^6 bytes), from their smaps_rollup. */
export function memoryMb(pids: number[]): Memory {
  let pssKb = 0;
  let privateKb = 0;
  for (const pid of pids) {
    try {
      const rollup = readFileSync(`/proc/${pid}/smaps_rollup`, "utf8");
      const field = (name: string) => Number(new RegExp(`^${name}:\\s+(\\d+)`, "m").exec(rollup)?.[1] ?? 0);
      pssKb += field("Pss");
      privateKb += field("Private_Clean") + field("Private_Dirty");
    } catch {
      // the process ended meanwhile
    }
  }
  return { pss: (pssKb * 1024) / 1e6, private: (privateKb * 1024) / 1e6 };
}

// A scripted class: a list of instructor commands run one after another at a steady pace, with a
// line on each, so a demo shows a class moving without anyone at the console.

import type { BroadcastAction } from "../../model/records.ts";
import type { Command } from "./arguments.ts";
import type { InstructorConsole } from "./console.ts";

export type ScriptStep = { say: string; command: Exclude<Command, { kind: "script" }> } | { say: string; action: BroadcastAction };

export interface ScriptOptions {
  /** Seconds between two steps. */
  paceSeconds: number;
  /** Ends the class early: the class is stopped and the script returns. */
  signal?: AbortSignal;
  print?: (line: string) => void;
}

/** Runs the steps in order; returns true when it ran to the end, false when it was interrupted. */
export async function runClassScript(instructor: InstructorConsole, steps: readonly ScriptStep[], options: ScriptOptions): Promise<boolean> {
  const print = options.print ?? (() => undefined);
  const begun = Date.now();
  const clock = () => {
    const s = Math.floor((Date.now() - begun) / 1000);
    return `${Math.floor(s / 60)}:${String(s % 60).padStart(2, "0")}`;
  };
  for (const [i, step] of steps.entries()) {
    if (i > 0 && !(await pause(options.paceSeconds * 1000, options.signal))) {
      print(`[${clock()}] Interrupted: ${await instructor.run({ kind: "stop" })}`);
      return false;
    }
    const done = "command" in step ? await instructor.run(step.command) : await instructor.broadcast(step.action);
    print(`[${clock()}] ${step.say}\n         ${done}`);
  }
  return true;
}

/** Waits, unless the signal fires first; says whether the whole time passed. */
function pause(ms: number, signal?: AbortSignal): Promise<boolean> {
  if (signal?.aborted) return Promise.resolve(false);
  return new Promise((resolve) => {
    const done = (passed: boolean) => {
      clearTimeout(timer);
      signal?.removeEventListener("abort", onAbort);
      resolve(passed);
    };
    const onAbort = () => done(false);
    const timer = setTimeout(() => done(true), ms);
    signal?.addEventListener("abort", onAbort);
  });
}

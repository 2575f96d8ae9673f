// Moving the keyboard focus away from the program's window and back on the test's X display, which
// may have no window manager: a small window of the test's own (xmessage) takes the focus through
// xdotool, as another program the student switched to would.

import { execFileSync, spawn, type ChildProcess } from "node:child_process";
import { windowId } from "./student.ts";

export interface OtherWindow {
  /** Gives the other window the keyboard focus, so the program's window is no longer active. */
  focus(): void;
  close(): Promise<void>;
}

const TITLE = "qlm-e2e-elsewhere";

export async function openOtherWindow(): Promise<OtherWindow> {
  const child: ChildProcess = spawn("xmessage", ["-title", TITLE, "-geometry", "+0+0", "Another program"], { stdio: "ignore" });
  const id = execFileSync("xdotool", ["search", "--sync", "--name", `^${TITLE}$`], { encoding: "utf8", timeout: 30_000 })
    .trim()
    .split("\n")[0];
  return {
    focus: () => void execFileSync("xdotool", ["windowfocus", "--sync", id], { timeout: 30_000 }),
    async close() {
      if (child.exitCode !== null) return;
      child.kill();
      await new Promise((resolve) => child.once("exit", resolve));
    },
  };
}

/** Whether the program's window asks for attention: the urgency flag (bit 8) of its WM_HINTS. */
export function windowWantsAttention(): boolean {
  // The flags word alone, in hexadecimal: "WM_HINTS 0x103".
  const hints = execFileSync("xprop", ["-id", windowId(), "-f", "WM_HINTS", "32x", " $0", "WM_HINTS"], { encoding: "utf8" });
  const flags = /0x[0-9a-f]+/i.exec(hints);
  return flags !== null && (Number(flags[0]) & 0x100) !== 0;
}

// The clipboard as other programs on the desktop see it: the X clipboard through Debian's xclip,
// or the Wayland one through wl-clipboard (wl-copy, wl-paste), by the journeys' display.

import { execFileSync } from "node:child_process";
import { ON_WAYLAND } from "./display.ts";

/**
 * Makes `text` the clipboard's content (xclip and wl-copy each leave a process serving it until
 * another program takes the clipboard over).
 */
export function setClipboard(text: string): void {
  const [program, args] = ON_WAYLAND ? ["wl-copy", ["--type", "text/plain;charset=utf-8"]] : ["xclip", ["-selection", "clipboard", "-i"]];
  execFileSync(program, args, { input: text, stdio: ["pipe", "ignore", "ignore"], timeout: 10_000 });
}

/** The clipboard's text, or "" when nothing holds the clipboard. */
export function readClipboard(): string {
  const [program, args] = ON_WAYLAND ? ["wl-paste", ["--no-newline"]] : ["xclip", ["-selection", "clipboard", "-o"]];
  try {
    return execFileSync(program, args, { stdio: ["ignore", "pipe", "ignore"], timeout: 10_000 }).toString();
  } catch {
    return "";
  }
}

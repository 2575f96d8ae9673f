// The X clipboard as other programs on the desktop see it, through Debian's xclip.

import { execFileSync } from "node:child_process";

/** Makes `text` the clipboard's content (xclip keeps serving it until another program takes over). */
export function setClipboard(text: string): void {
  execFileSync("xclip", ["-selection", "clipboard", "-i"], { input: text, stdio: ["pipe", "ignore", "ignore"] });
}

/** The clipboard's text, or "" when nothing holds the clipboard. */
export function readClipboard(): string {
  try {
    return execFileSync("xclip", ["-selection", "clipboard", "-o"], { stdio: ["ignore", "pipe", "ignore"], timeout: 10_000 }).toString();
  } catch {
    return "";
  }
}

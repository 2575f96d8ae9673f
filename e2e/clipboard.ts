// The clipboard as other programs on the desktop see it: the X clipboard through Debian's xclip,
// or the Wayland one through wl-clipboard (wl-copy, wl-paste), by the journeys' display.

import { execFileSync } from "node:child_process";
import { ON_WAYLAND, pressKeys } from "./display.ts";

/**
 * Makes `text` the clipboard's content, as another program copying would (xclip and wl-copy each
 * leave a process serving it until another program takes the clipboard over).
 *
 * Under Wayland the compositor accepts a program's copy only with the serial of an input event
 * newer than the clipboard's last change, and the driver's keys and clicks never pass through the
 * compositor: the student's next key would give the program a newer one, so a Shift press on the
 * compositor's keyboard (which the page ignores) does, for the window that has the focus.
 */
export function setClipboard(text: string): void {
  const [program, args] = ON_WAYLAND ? ["wl-copy", ["--type", "text/plain;charset=utf-8"]] : ["xclip", ["-selection", "clipboard", "-i"]];
  execFileSync(program, args, { input: text, stdio: ["pipe", "ignore", "ignore"], timeout: 10_000 });
  if (ON_WAYLAND) pressKeys("Shift_L");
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

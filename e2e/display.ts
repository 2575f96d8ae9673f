// The display the journeys run on: X11 (Xvfb, the default) or Wayland (a headless sway), chosen
// with QLM_E2E_DISPLAY=x11|wayland, which e2e/run.sh reads to start the one or the other. The
// program's window as other programs on that display see it: found, resized, captured and sent
// keys with that display's tools (xdotool and ImageMagick's import; swaymsg, grim and the virtual
// keyboard of e2e/wayland-keyboard.py).

import { execFileSync } from "node:child_process";
import { join } from "node:path";
import { swayWindow, swaymsg } from "./sway.ts";

export const ON_WAYLAND = process.env.QLM_E2E_DISPLAY === "wayland";

/** The window title the program's main window has. */
export const PROGRAM_TITLE = "Quillmont";

/**
 * For a test that only X11 can run: `test(name, { skip: x11Only("why") }, …)` skips it under
 * Wayland with the reason, and runs it under X11.
 */
export function x11Only(reason: string): string | false {
  return ON_WAYLAND ? `X11 only: ${reason}` : false;
}

/** Throws unless the display the journeys were asked for is there (e2e/run.sh starts it). */
export function assertDisplay(): void {
  if (ON_WAYLAND) {
    if (!process.env.WAYLAND_DISPLAY || !process.env.SWAYSOCK) throw new Error("WAYLAND_DISPLAY or SWAYSOCK is not set: run under e2e/run.sh");
  } else if (!process.env.DISPLAY) {
    throw new Error("DISPLAY is not set: run under Xvfb (e2e/run.sh)");
  }
}

/** The X window of the program's main window (the first, or the one of process `pid`). */
export function x11ProgramWindow(pid?: number): string {
  const args = pid === undefined ? ["search", "--name", `^${PROGRAM_TITLE}$`] : ["search", "--all", "--onlyvisible", "--pid", String(pid), "--name", `^${PROGRAM_TITLE}$`];
  return execFileSync("xdotool", args, { encoding: "utf8" }).trim().split("\n")[0];
}

/** Whether the program's main window (of process `pid`, if given) is on the display. */
export function programWindowShown(pid?: number): boolean {
  try {
    return ON_WAYLAND ? swayWindow(PROGRAM_TITLE, pid) !== undefined : x11ProgramWindow(pid) !== "";
  } catch {
    return false;
  }
}

/** Asks the display to resize the program's window, as a student dragging its edge would. */
export function resizeProgramWindow(width: number, height: number): void {
  if (ON_WAYLAND) swaymsg(PROGRAM_TITLE, `resize set width ${width} px height ${height} px`);
  else execFileSync("xdotool", ["windowsize", x11ProgramWindow(), String(width), String(height)]);
}

/** Gives the program's window (of process `pid`, if given) the keyboard focus. */
export function focusProgramWindow(pid?: number): void {
  if (ON_WAYLAND) swaymsg(PROGRAM_TITLE, "focus", pid);
  else execFileSync("xdotool", ["windowfocus", "--sync", x11ProgramWindow(pid)], { timeout: 30_000 });
}

/** Captures the program's window as it is on screen into `file` (PNG). */
export function captureProgramWindow(file: string): void {
  if (ON_WAYLAND) {
    const window = swayWindow(PROGRAM_TITLE);
    if (!window) throw new Error("the program's window is not on the display");
    const { x, y, width, height } = window.rect;
    execFileSync("grim", ["-g", `${x},${y} ${width}x${height}`, file], { stdio: "ignore" });
  } else {
    execFileSync("import", ["-window", x11ProgramWindow(), file], { stdio: "ignore" });
  }
}

/**
 * Presses keys on the display's keyboard, for the window that has the focus: `keys` in xdotool's
 * form, modifiers and a key joined with "+" ("ctrl+shift+i", "F12", "Return").
 */
export function pressKeys(keys: string): void {
  if (ON_WAYLAND) execFileSync("/usr/bin/python3", [join(import.meta.dirname, "wayland-keyboard.py"), "press", keys], { timeout: 10_000 });
  else execFileSync("xdotool", ["key", keys]);
}

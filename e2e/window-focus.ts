// Moving the keyboard focus away from the program's window and back, as a student switching to
// another program would: a small window of the test's own takes the focus. On the X display,
// which may have no window manager, that is xmessage focused through xdotool; on the Wayland
// display a GTK window (Debian's python3-gi) focused through sway's IPC. And whether the display
// shows the program's window as asking for attention.

import { execFileSync, spawn, type ChildProcess } from "node:child_process";
import { ON_WAYLAND, PROGRAM_TITLE, x11ProgramWindow } from "./display.ts";
import { swaymsg, swayWindow } from "./sway.ts";

export interface OtherWindow {
  /** Gives the other window the keyboard focus, so the program's window is no longer active. */
  focus(): void;
  close(): Promise<void>;
}

const TITLE = "qlm-e2e-elsewhere";

// Debian's interpreter, where python3-gi lives (another python3 may come first on PATH).
const GTK_WINDOW = `
import gi, sys
gi.require_version("Gtk", "3.0")
from gi.repository import Gtk
window = Gtk.Window(title=sys.argv[1])
window.add(Gtk.Label(label="Another program"))
window.set_default_size(320, 120)
window.connect("destroy", Gtk.main_quit)
window.show_all()
Gtk.main()
`;

async function waitForSwayWindow(title: string): Promise<void> {
  const deadline = Date.now() + 30_000;
  while (!swayWindow(title)) {
    if (Date.now() > deadline) throw new Error(`the window "${title}" did not appear`);
    await new Promise((r) => setTimeout(r, 100));
  }
}

export async function openOtherWindow(): Promise<OtherWindow> {
  let child: ChildProcess;
  let focus: () => void;
  if (ON_WAYLAND) {
    child = spawn("/usr/bin/python3", ["-c", GTK_WINDOW, TITLE], { stdio: "ignore" });
    await waitForSwayWindow(TITLE);
    focus = () => swaymsg(TITLE, "focus");
  } else {
    child = spawn("xmessage", ["-title", TITLE, "-geometry", "+0+0", "Another program"], { stdio: "ignore" });
    const id = execFileSync("xdotool", ["search", "--sync", "--name", `^${TITLE}$`], { encoding: "utf8", timeout: 30_000 })
      .trim()
      .split("\n")[0];
    focus = () => void execFileSync("xdotool", ["windowfocus", "--sync", id], { timeout: 30_000 });
  }
  return {
    focus,
    async close() {
      if (child.exitCode !== null) return;
      child.kill();
      await new Promise((resolve) => child.once("exit", resolve));
    },
  };
}

/**
 * Whether the program's window asks for attention. X11: the urgency flag (bit 8) of its
 * WM_HINTS. Wayland: sway's urgent mark, which only an activation the compositor accepted sets.
 */
export function windowWantsAttention(): boolean {
  if (ON_WAYLAND) return swayWindow(PROGRAM_TITLE)?.urgent ?? false;
  // The flags word alone, in hexadecimal: "WM_HINTS 0x103".
  const hints = execFileSync("xprop", ["-id", x11ProgramWindow(), "-f", "WM_HINTS", "32x", " $0", "WM_HINTS"], { encoding: "utf8" });
  const flags = /0x[0-9a-f]+/i.exec(hints);
  return flags !== null && (Number(flags[0]) & 0x100) !== 0;
}


// The headless sway of the Wayland journeys (e2e/headless-sway.sh) through its IPC: which windows
// it shows, which one has the focus or is marked urgent, and commands for one of them.

import { execFileSync } from "node:child_process";

export interface SwayWindow {
  /** sway's container id, for `[con_id=…]`. */
  id: number;
  name: string;
  pid: number;
  focused: boolean;
  urgent: boolean;
  /** Where the window's content is on the output, in logical pixels. */
  rect: { x: number; y: number; width: number; height: number };
}

interface SwayNode {
  id: number;
  type: string;
  name: string | null;
  pid?: number;
  focused: boolean;
  urgent: boolean;
  rect: SwayWindow["rect"];
  nodes?: SwayNode[];
  floating_nodes?: SwayNode[];
}

/** Every application window sway shows. */
export function swayWindows(): SwayWindow[] {
  const tree = JSON.parse(execFileSync("swaymsg", ["-r", "-t", "get_tree"], { encoding: "utf8" })) as SwayNode;
  const windows: SwayWindow[] = [];
  const walk = (node: SwayNode) => {
    if (node.pid !== undefined && (node.type === "con" || node.type === "floating_con")) {
      windows.push({ id: node.id, name: node.name ?? "", pid: node.pid, focused: node.focused, urgent: node.urgent, rect: node.rect });
    }
    for (const child of [...(node.nodes ?? []), ...(node.floating_nodes ?? [])]) walk(child);
  };
  walk(tree);
  return windows;
}

/** The window titled `title` (of process `pid`, if given). */
export function swayWindow(title: string, pid?: number): SwayWindow | undefined {
  return swayWindows().find((window) => window.name === title && (pid === undefined || window.pid === pid));
}

/** Runs a sway command for the window titled `title` (of process `pid`, if given). */
export function swaymsg(title: string, command: string, pid?: number): void {
  const window = swayWindow(title, pid);
  if (!window) throw new Error(`no window titled "${title}" on the Wayland display`);
  execFileSync("swaymsg", [`[con_id=${window.id}]`, command], { stdio: ["ignore", "ignore", "pipe"] });
}

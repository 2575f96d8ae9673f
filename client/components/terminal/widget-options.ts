// The terminal widget's settings and colour theme. The widget keeps its own dark colours in both
// themes of the client, like the panel's container.
import type { ITerminalOptions } from "@xterm/xterm";

export const TERMINAL_BACKGROUND = "#0a0a0f";

export const TERMINAL_OPTIONS = {
  fontFamily: '"IBM Plex Mono", "Fira Code", monospace',
  fontSize: 13,
  lineHeight: 1.5,
  cursorStyle: "block",
  cursorBlink: true,
  scrollback: 5000,
  theme: {
    background: TERMINAL_BACKGROUND,
    foreground: "#e8e8f0",
    cursor: "#2dd4bf",
    cursorAccent: TERMINAL_BACKGROUND,
    selectionBackground: "rgba(45,212,191,0.3)",
    black: "#1a1a2e",
    red: "#f87171",
    green: "#4ade80",
    yellow: "#fbbf24",
    blue: "#60a5fa",
    magenta: "#a78bfa",
    cyan: "#2dd4bf",
    white: "#e8e8f0",
    brightBlack: "#5a5a78",
    brightRed: "#fca5a5",
    brightGreen: "#86efac",
    brightYellow: "#fde68a",
    brightBlue: "#93c5fd",
    brightMagenta: "#c4b5fd",
    brightCyan: "#5eead4",
    brightWhite: "#f8f8ff",
  },
} as const satisfies ITerminalOptions;

/** The find bar's marks: every match, and the current one more strongly. */
export const FIND_DECORATIONS = {
  matchBackground: "#4c3a0a",
  matchBorder: "#fbbf24",
  matchOverviewRuler: "#fbbf24",
  activeMatchBackground: "#0f5f56",
  activeMatchBorder: "#2dd4bf",
  activeMatchColorOverviewRuler: "#2dd4bf",
};

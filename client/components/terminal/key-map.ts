// Which keys pressed in the terminal are the panel's and which go to the shell. Everything a
// shell or a full-screen program uses (Ctrl+C, Ctrl+V as literal-next, Ctrl+D, Ctrl+R, Tab,
// Shift+Tab, Escape, the arrows, F1–F5, F7–F12) goes to the shell; the panel takes only the chords
// that terminals on the desktop reserve for themselves, and the keys that move the focus out.

export type TerminalKeyAction =
  | "shell"
  /** Copy the selection to the clipboard. */
  | "copy"
  /** Let the web engine paste the clipboard into the widget's input, which hands it to the shell. */
  | "paste"
  | "find"
  | "zoom-in"
  | "zoom-out"
  | "zoom-reset"
  | "next-region"
  | "previous-region";

/** The parts of a key event the map reads (a DOM `KeyboardEvent` has all of them). */
export interface KeyChord {
  key: string;
  /** The physical key; Tab is told by it too, as Shift+Tab may name its key otherwise. */
  code?: string;
  ctrlKey: boolean;
  shiftKey: boolean;
  altKey: boolean;
  metaKey: boolean;
}

type Modifiers = "" | "ctrl" | "shift" | "ctrl+shift";

// One row per chord: the modifiers held (Alt and Meta never match: those chords go to the shell),
// the key as the event names it (letters in lower case), and the action.
const PANEL_KEYS: readonly [Modifiers, string, TerminalKeyAction][] = [
  ["ctrl+shift", "c", "copy"],
  ["ctrl+shift", "v", "paste"],
  ["shift", "Insert", "paste"],
  ["ctrl+shift", "f", "find"],
  ["ctrl", "=", "zoom-in"],
  ["ctrl", "+", "zoom-in"],
  // Ctrl+Shift+= is Ctrl++ on most layouts.
  ["ctrl+shift", "+", "zoom-in"],
  ["ctrl", "-", "zoom-out"],
  ["ctrl", "0", "zoom-reset"],
  ["", "F6", "next-region"],
  ["shift", "F6", "previous-region"],
  ["ctrl", "Tab", "next-region"],
  ["ctrl+shift", "Tab", "previous-region"],
];

function modifiersOf(chord: KeyChord): Modifiers | undefined {
  if (chord.altKey || chord.metaKey) return undefined;
  if (chord.ctrlKey && chord.shiftKey) return "ctrl+shift";
  if (chord.ctrlKey) return "ctrl";
  if (chord.shiftKey) return "shift";
  return "";
}

/** What a key pressed in the terminal does. */
export function terminalKeyAction(chord: KeyChord): TerminalKeyAction {
  const modifiers = modifiersOf(chord);
  if (modifiers === undefined) return "shell";
  const key = chord.code === "Tab" ? "Tab" : chord.key.length === 1 ? chord.key.toLowerCase() : chord.key;
  const row = PANEL_KEYS.find(([mods, name]) => mods === modifiers && name === key);
  return row ? row[2] : "shell";
}

import { describe, expect, it } from "vitest";
import { terminalKeyAction, type TerminalKeyAction } from "./key-map";

// "Ctrl+Shift+C" style names: the key last, as the event names it.
function chord(name: string) {
  const parts = name.split("+");
  // "Ctrl++" splits into an empty last part: the key is "+".
  const key = parts[parts.length - 1] === "" ? "+" : parts[parts.length - 1];
  const mods = new Set(parts.slice(0, parts[parts.length - 1] === "" ? -2 : -1));
  return { key, ctrlKey: mods.has("Ctrl"), shiftKey: mods.has("Shift"), altKey: mods.has("Alt"), metaKey: mods.has("Meta") };
}

describe("terminal key map", () => {
  const panelKeys: [string, TerminalKeyAction][] = [
    ["Ctrl+Shift+C", "copy"],
    ["Ctrl+Shift+c", "copy"],
    ["Ctrl+Shift+V", "paste"],
    ["Shift+Insert", "paste"],
    ["Ctrl+Shift+F", "find"],
    ["Ctrl+=", "zoom-in"],
    ["Ctrl++", "zoom-in"],
    ["Ctrl+Shift++", "zoom-in"],
    ["Ctrl+-", "zoom-out"],
    ["Ctrl+0", "zoom-reset"],
    ["F6", "next-region"],
    ["Shift+F6", "previous-region"],
    ["Ctrl+Tab", "next-region"],
    ["Ctrl+Shift+Tab", "previous-region"],
  ];
  it.each(panelKeys)("%s is the panel's: %s", (name, action) => {
    expect(terminalKeyAction(chord(name))).toBe(action);
  });

  it("tells Tab by its physical key when the event names it otherwise", () => {
    const chord = { key: "Unidentified", code: "Tab", ctrlKey: true, shiftKey: true, altKey: false, metaKey: false };
    expect(terminalKeyAction(chord)).toBe("previous-region");
    expect(terminalKeyAction({ ...chord, ctrlKey: false })).toBe("shell");
  });

  const shellKeys = [
    "Ctrl+c", "Ctrl+v", "Ctrl+d", "Ctrl+r", "Ctrl+z", "Ctrl+l", "Ctrl+a", "Ctrl+e", "Ctrl+w", "Ctrl+u", "Ctrl+\\",
    "Tab", "Shift+Tab", "Escape", "Enter", "Backspace", "ArrowUp", "Insert", "Ctrl+Insert",
    "F1", "F5", "F7", "F10", "Ctrl+F6", "Alt+F6", "Alt+Tab", "Alt+Shift+Tab",
    "Ctrl+Shift+_", "Ctrl+Shift+A", "Ctrl+Shift+T", "Ctrl+f", "Alt+c", "Alt+Ctrl+Shift+C", "Meta+Shift+F",
    "a", "A", "=", "-", "0", "+",
  ];
  it.each(shellKeys)("%s goes to the shell", (name) => {
    expect(terminalKeyAction(chord(name))).toBe("shell");
  });
});

// The terminal's clipboard: copying the widget's selection, and pasting through the widget's own
// paste path (its input element's paste event), so that a shell that asked for bracketed paste
// gets the text marked as one paste.
import type { Terminal } from "@xterm/xterm";

/** Copies the selection to the clipboard; false when nothing is selected or the clipboard refused. */
export async function copySelection(terminal: Terminal): Promise<boolean> {
  const text = terminal.getSelection();
  if (text === "") return false;
  try {
    await navigator.clipboard.writeText(text);
    return true;
  } catch {
    return false;
  }
}

/** Pastes the clipboard into the shell's input. */
export function pasteClipboard(terminal: Terminal): void {
  terminal.focus();
  // The engine's paste command raises the paste event the widget handles.
  let pasted = false;
  try {
    pasted = document.execCommand("paste");
  } catch {
    pasted = false;
  }
  if (pasted) return;
  navigator.clipboard?.readText().then(
    (text) => {
      if (text !== "") terminal.paste(text);
    },
    () => undefined, // a refused clipboard pastes nothing
  );
}

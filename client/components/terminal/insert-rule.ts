// Whether a snippet may be put on the shell's prompt, and as what. A pasted line break is Enter to
// a shell that has not turned bracketed paste on, so a snippet of several lines would run line by
// line: it is offered only to a shell that takes pastes as one piece. Line breaks at the end are
// left off either way, so that inserting never runs anything by itself.

/** The text to paste into the terminal, or null when the snippet is not offered. */
export function snippetInsertion(code: string, bracketedPaste: boolean): string | null {
  const text = code.replace(/(\r\n|\r|\n)+$/, "");
  if (text.trim() === "") return null;
  if (/[\r\n]/.test(text) && !bracketedPaste) return null;
  return text;
}

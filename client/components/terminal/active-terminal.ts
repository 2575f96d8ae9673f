// The terminal panel now on the page, for the parts of the view that put text on its prompt (the
// snippet panel's "Insert into terminal"). A view holds at most one panel.
import { createSignal, type Accessor } from "solid-js";

export interface TerminalInput {
  /** Pastes through the widget's paste path: wrapped in bracketed-paste marks when the shell asked for them. */
  paste(text: string): void;
  /** Whether the shell has turned bracketed paste on. */
  bracketedPaste: Accessor<boolean>;
  focus(): void;
}

const [current, setCurrent] = createSignal<TerminalInput | null>(null);

export const activeTerminal = current;

/** Makes `input` the active terminal until the returned function is called. */
export function registerTerminal(input: TerminalInput): () => void {
  setCurrent(() => input);
  return () => {
    if (current() === input) setCurrent(null);
  };
}

// The small find bar over the terminal's top right corner: searches the scrollback as the student
// types; Enter / Shift+Enter for the next / previous match, Escape closes it.
import { createSignal, onMount, type JSX } from "solid-js";
import type { SearchAddon } from "@xterm/addon-search";
import { Icon } from "../Icon";
import { FIND_DECORATIONS } from "./widget-options";

export interface TerminalFindBarProps {
  search: SearchAddon;
  /** Closes the bar; the panel gives the focus back to the terminal. */
  onClose(): void;
}

export function TerminalFindBar(props: TerminalFindBarProps): JSX.Element {
  let input!: HTMLInputElement;
  const [term, setTerm] = createSignal("");
  const [matchCase, setMatchCase] = createSignal(false);
  const [notFound, setNotFound] = createSignal(false);

  onMount(() => input.focus());

  const find = (direction: "next" | "previous", incremental = false) => {
    const text = term();
    if (text === "") {
      props.search.clearDecorations();
      setNotFound(false);
      return;
    }
    const options = { caseSensitive: matchCase(), incremental, decorations: FIND_DECORATIONS };
    const found = direction === "next" ? props.search.findNext(text, options) : props.search.findPrevious(text, options);
    setNotFound(!found);
  };

  const onKeyDown = (event: KeyboardEvent) => {
    if (event.key === "Enter") {
      event.preventDefault();
      find(event.shiftKey ? "previous" : "next");
    } else if (event.key === "Escape") {
      event.preventDefault();
      props.onClose();
    }
  };

  return (
    <div role="search" aria-label="Find in terminal" class="terminal-overlay terminal-find" onKeyDown={onKeyDown}>
      <input
        ref={input}
        type="text"
        aria-label="Find in terminal"
        placeholder="Find"
        value={term()}
        class="field field-terminal w-[160px] px-[6px] py-[3px] text-[12px] rounded-[6px]"
        onInput={(event) => {
          setTerm(event.currentTarget.value);
          find("next", true);
        }}
      />
      <span aria-live="polite" class="min-w-[64px] text-[11px] text-(--color-term-muted)">
        {notFound() ? "No matches" : ""}
      </span>
      <button
        type="button"
        title="Match case"
        aria-label="Match case"
        aria-pressed={matchCase()}
        onClick={() => {
          setMatchCase(!matchCase());
          find("next", true);
        }}
      >
        Aa
      </button>
      <button type="button" title="Previous match" aria-label="Previous match" onClick={() => find("previous")}>
        <Icon name="chevron-up" size={14} />
      </button>
      <button type="button" title="Next match" aria-label="Next match" onClick={() => find("next")}>
        <Icon name="chevron-down" size={14} />
      </button>
      <button type="button" title="Close find bar" aria-label="Close find bar" onClick={() => props.onClose()}>
        <Icon name="x" size={14} />
      </button>
    </div>
  );
}

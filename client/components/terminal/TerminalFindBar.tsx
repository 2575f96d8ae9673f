// The small find bar over the terminal's top right corner: searches the scrollback as the student
// types; Enter / Shift+Enter for the next / previous match, Escape closes it.
import { createSignal, onMount, type JSX } from "solid-js";
import type { SearchAddon } from "@xterm/addon-search";
import { Icon } from "../Icon";

export interface TerminalFindBarProps {
  search: SearchAddon;
  /** Closes the bar; the panel gives the focus back to the terminal. */
  onClose(): void;
}

// Every match is marked, the current one more strongly; colours from the terminal's own theme.
const DECORATIONS = {
  matchBackground: "#4c3a0a",
  matchBorder: "#fbbf24",
  matchOverviewRuler: "#fbbf24",
  activeMatchBackground: "#0f5f56",
  activeMatchBorder: "#2dd4bf",
  activeMatchColorOverviewRuler: "#2dd4bf",
};

const iconButton: JSX.CSSProperties = {
  width: "24px",
  height: "24px",
  "border-radius": "6px",
  color: "#e8e8f0",
  background: "transparent",
};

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
    const options = { caseSensitive: matchCase(), incremental, decorations: DECORATIONS };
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
    <div
      role="search"
      aria-label="Find in terminal"
      class="flex items-center"
      onKeyDown={onKeyDown}
      style={{
        position: "absolute",
        top: "6px",
        right: "18px",
        "z-index": 5,
        gap: "4px",
        padding: "4px 6px",
        background: "#16161e",
        border: "1px solid #2a2a3a",
        "border-radius": "8px",
        "box-shadow": "0 4px 16px rgba(0,0,0,0.5)",
        "font-size": "12px",
        color: "#e8e8f0",
      }}
    >
      <input
        ref={input}
        type="text"
        aria-label="Find in terminal"
        placeholder="Find"
        value={term()}
        onInput={(event) => {
          setTerm(event.currentTarget.value);
          find("next", true);
        }}
        style={{
          width: "160px",
          padding: "3px 6px",
          "font-size": "12px",
          color: "#e8e8f0",
          background: "#0a0a0f",
          border: "1px solid #2a2a3a",
          "border-radius": "6px",
          outline: "none",
        }}
      />
      <span aria-live="polite" style={{ "min-width": "64px", "font-size": "11px", color: "#a8a8c0" }}>
        {notFound() ? "No matches" : ""}
      </span>
      <button
        type="button"
        title="Match case"
        aria-label="Match case"
        aria-pressed={matchCase()}
        class="cursor-pointer font-semibold"
        onClick={() => {
          setMatchCase(!matchCase());
          find("next", true);
        }}
        style={{
          ...iconButton,
          width: "28px",
          "font-size": "11px",
          border: `1px solid ${matchCase() ? "#2dd4bf" : "transparent"}`,
          color: matchCase() ? "#2dd4bf" : "#e8e8f0",
        }}
      >
        Aa
      </button>
      <button type="button" title="Previous match" aria-label="Previous match" class="flex items-center justify-center cursor-pointer" onClick={() => find("previous")} style={iconButton}>
        <Icon name="chevron-up" size={14} />
      </button>
      <button type="button" title="Next match" aria-label="Next match" class="flex items-center justify-center cursor-pointer" onClick={() => find("next")} style={iconButton}>
        <Icon name="chevron-down" size={14} />
      </button>
      <button type="button" title="Close find bar" aria-label="Close find bar" class="flex items-center justify-center cursor-pointer" onClick={() => props.onClose()} style={iconButton}>
        <Icon name="x" size={14} />
      </button>
    </div>
  );
}

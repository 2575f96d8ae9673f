// The code the instructor has just pushed, sliding up over the lower part of its container (the
// live classroom's terminal column), with a copy button. The panel exists exactly while its owner
// passes a snippet; a dismissal asks the owner to clear it once the slide-out is over.
import { createMemo, createSignal, onCleanup, onMount, Show, type JSX } from "solid-js";
import type { SnippetState } from "../data/classroom-state";
import { announce } from "./announcer";
import { highlightCode } from "./highlight-code";
import { Icon } from "./Icon";
import { activeTerminal } from "./terminal/active-terminal";
import { snippetInsertion } from "./terminal/insert-rule";

/** How long the slide takes; the snippet is cleared once the slide-out is over. */
export const SNIPPET_SLIDE_MS = 200;
/** How long the copy button says "Copied" after the last successful copy. */
export const COPIED_MS = 2000;

export interface CodeSnippetPanelProps {
  /** The snippet to show, or null for no panel. */
  snippet: SnippetState | null;
  /** The student dismissed the panel and its slide-out is over: the owner clears the snippet. */
  onDismissed: () => void;
}

export function CodeSnippetPanel(props: CodeSnippetPanelProps): JSX.Element {
  // Not keyed: a new snippet replaces the shown one's content in place, and one that arrives
  // while the panel slides out goes with it.
  return <Show when={props.snippet}>{(snippet) => <SnippetPanel snippet={snippet()} onDismissed={props.onDismissed} />}</Show>;
}

async function writeClipboard(text: string): Promise<void> {
  if (!navigator.clipboard) throw new Error("No clipboard");
  await navigator.clipboard.writeText(text);
}

function SnippetPanel(props: { snippet: SnippetState; onDismissed: () => void }): JSX.Element {
  const [shown, setShown] = createSignal(false);
  const [dismissing, setDismissing] = createSignal(false);
  const [copied, setCopied] = createSignal(false);
  let frame = 0;
  let clearTimer: ReturnType<typeof setTimeout> | undefined;
  let copiedTimer: ReturnType<typeof setTimeout> | undefined;

  // Created off-screen, then moved into place on the next frame so the move is animated.
  onMount(() => {
    frame = requestAnimationFrame(() => setShown(true));
  });
  // Removed by anything: nothing of this panel may fire later and touch the next one.
  onCleanup(() => {
    cancelAnimationFrame(frame);
    clearTimeout(clearTimer);
    clearTimeout(copiedTimer);
  });

  const html = createMemo(() => highlightCode(props.snippet.code, props.snippet.language));
  // Offered only beside a terminal, and only when pasting cannot run anything by itself.
  const insertion = createMemo(() => {
    const terminal = activeTerminal();
    return terminal ? snippetInsertion(props.snippet.code, terminal.bracketedPaste()) : null;
  });
  const insert = () => {
    const text = insertion();
    if (text !== null) activeTerminal()?.paste(text);
  };

  const dismiss = () => {
    if (dismissing()) return;
    setDismissing(true);
    setShown(false);
    clearTimer = setTimeout(() => props.onDismissed(), SNIPPET_SLIDE_MS);
  };

  const copy = () => {
    writeClipboard(props.snippet.code).then(
      () => {
        setCopied(true);
        announce("Copied");
        clearTimeout(copiedTimer);
        copiedTimer = setTimeout(() => setCopied(false), COPIED_MS);
      },
      () => undefined, // a refused clipboard changes nothing
    );
  };

  return (
    <section
      class="absolute left-0 right-0 bottom-0 flex flex-col border-t"
      aria-label="Code from instructor"
      style={{
        "max-height": "50%",
        "z-index": 25,
        background: "var(--color-surface)",
        "border-color": "var(--color-border)",
        transform: shown() ? "translateY(0)" : "translateY(100%)",
        transition: `transform ${SNIPPET_SLIDE_MS / 1000}s ease`,
      }}
    >
      <header
        class="flex items-center gap-2 px-4 py-2 border-b flex-shrink-0"
        style={{ background: "var(--color-elevated)", "border-color": "var(--color-border)" }}
      >
        <Icon name="code" size={13} color="var(--color-purple)" />
        <span class="font-semibold" style={{ "font-size": "12px", color: "var(--color-fg)" }}>
          Code from instructor
        </span>
        <span
          class="uppercase rounded-full"
          style={{
            "font-size": "10px",
            "letter-spacing": "0.05em",
            padding: "1px 8px",
            color: "var(--color-fg-muted)",
            border: "1px solid var(--color-border)",
          }}
        >
          {props.snippet.language}
        </span>
        <span class="flex-1" />
        <Show when={insertion() !== null}>
          <button
            type="button"
            class="flex items-center font-semibold cursor-pointer"
            onClick={insert}
            style={{
              "font-size": "11px",
              gap: "4px",
              padding: "4px 10px",
              "border-radius": "8px",
              color: "var(--color-fg-muted)",
              border: "1px solid var(--color-border)",
              background: "var(--color-surface)",
            }}
          >
            <Icon name="terminal" size={11} /> Insert into terminal
          </button>
        </Show>
        <button
          type="button"
          class="flex items-center font-semibold cursor-pointer"
          onClick={copy}
          style={{
            "font-size": "11px",
            gap: "4px",
            padding: "4px 10px",
            "border-radius": "8px",
            color: copied() ? "var(--color-teal)" : "var(--color-fg-muted)",
            border: `1px solid ${copied() ? "rgba(45,212,191,0.3)" : "var(--color-border)"}`,
            background: copied() ? "rgba(45,212,191,0.08)" : "var(--color-surface)",
          }}
        >
          <Icon name={copied() ? "check" : "copy"} size={11} />
          {copied() ? " Copied" : " Copy"}
        </button>
        <button
          type="button"
          class="flex items-center justify-center cursor-pointer rounded-lg"
          title="Dismiss"
          aria-label="Dismiss"
          onClick={dismiss}
          style={{ width: "28px", height: "28px", background: "rgba(255,255,255,0.06)", color: "var(--color-fg-muted)" }}
        >
          <Icon name="x" size={14} />
        </button>
      </header>
      <div class="overflow-auto p-4 min-h-0">
        <pre
          class="code-panel font-mono overflow-x-auto p-4 border"
          style={{
            "font-size": "12px",
            "line-height": 1.65,
            color: "var(--color-fg)",
            "border-color": "var(--color-border)",
            "border-radius": "12px",
          }}
        >
          <code innerHTML={html()} />
        </pre>
      </div>
    </section>
  );
}

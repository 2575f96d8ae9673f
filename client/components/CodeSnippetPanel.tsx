// The code the instructor has just pushed, sliding up over the lower part of its container (the
// live classroom's terminal column), with a copy button. The panel exists exactly while its owner
// passes a snippet; a dismissal asks the owner to clear it once the slide-out is over.
import { createMemo, createSignal, onCleanup, onMount, Show, type JSX } from "solid-js";
import type { SnippetState } from "../data/classroom-state";
import { announce } from "./announcer";
import { createElementWidth } from "./element-width";
import { highlightCode } from "./highlight-code";
import { Icon } from "./Icon";
import { Pill } from "./Pill";
import { INSERT_LABEL, SNIPPET_TITLE, snippetHeaderLabels } from "./snippet-header";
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

  // The header keeps to one line: its labels shorten as the column narrows.
  let header: HTMLElement | undefined;
  const headerWidth = createElementWidth(() => header);
  const labels = () => snippetHeaderLabels(headerWidth());
  const copyLabel = () => (copied() ? "Copied" : "Copy");

  return (
    <section
      class="snippet-panel absolute left-0 right-0 bottom-0 flex flex-col"
      aria-label={SNIPPET_TITLE}
      style={{
        transform: shown() ? "translateY(0)" : "translateY(100%)",
        transition: `transform ${SNIPPET_SLIDE_MS / 1000}s ease`,
      }}
    >
      <header ref={header} class="snippet-head">
        <Icon name="code" size={13} color="var(--color-purple)" class="flex-shrink-0" />
        <span class="snippet-title" title={labels().title === SNIPPET_TITLE ? undefined : SNIPPET_TITLE}>
          {labels().title}
        </span>
        <Pill tone="muted" class="snippet-language">
          {props.snippet.language}
        </Pill>
        <span class="flex-1" />
        <Show when={insertion() !== null}>
          <button
            type="button"
            class="snippet-button"
            aria-label={labels().insert === INSERT_LABEL ? undefined : INSERT_LABEL}
            title={labels().insert === INSERT_LABEL ? undefined : INSERT_LABEL}
            onClick={insert}
          >
            <Icon name="terminal" size={11} />
            <Show when={labels().insert}>{(words) => <span>{` ${words()}`}</span>}</Show>
          </button>
        </Show>
        <button
          type="button"
          class="snippet-button"
          data-copied={copied() ? "" : undefined}
          aria-label={labels().copyWords ? undefined : copyLabel()}
          title={labels().copyWords ? undefined : copyLabel()}
          onClick={copy}
        >
          <Icon name={copied() ? "check" : "copy"} size={11} />
          <Show when={labels().copyWords}>
            <span>{` ${copyLabel()}`}</span>
          </Show>
        </button>
        <button
          type="button"
          class="flex items-center justify-center flex-shrink-0 cursor-pointer rounded-lg size-[28px] bg-(--color-white-a06) fg-muted"
          title="Dismiss"
          aria-label="Dismiss"
          onClick={dismiss}
        >
          <Icon name="x" size={14} />
        </button>
      </header>
      <div class="overflow-auto p-4 min-h-0">
        <pre class="code-panel font-mono overflow-x-auto p-4 outlined rounded-[12px] text-[12px] leading-[1.65] fg">
          <code innerHTML={html()} />
        </pre>
      </div>
    </section>
  );
}

// The student's real shell beside the lesson: one native terminal session for as long as the
// panel is on the page. The host view places the title bar above it.
import { onCleanup, onMount, type JSX } from "solid-js";
import { openTerminalSession } from "./terminal-session";
import { TERMINAL_BACKGROUND } from "./widget-options";
import { createXtermWidget } from "./xterm-widget";

export interface TerminalPanelProps {
  /** Receives the session id once the session has opened, and undefined when the panel closes. */
  onPtyId?: (id: number | undefined) => void;
}

export function TerminalPanel(props: TerminalPanelProps): JSX.Element {
  let container!: HTMLDivElement;
  onMount(() => {
    const session = openTerminalSession({
      widget: createXtermWidget(container),
      onPtyId: (id) => props.onPtyId?.(id),
    });
    onCleanup(() => session.close());
  });
  // Contained, so that the widget redrawing its rows many times a second never lays out the page.
  return (
    <div
      ref={container}
      class="terminal-panel"
      style={{
        width: "100%",
        height: "100%",
        padding: "4px",
        background: TERMINAL_BACKGROUND,
        overflow: "hidden",
        contain: "strict",
      }}
    />
  );
}

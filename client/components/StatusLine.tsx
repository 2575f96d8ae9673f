// One line saying where a wait stands: muted while waiting, teal while working, red on failure.
import type { JSX } from "solid-js";

export type StatusTone = "waiting" | "working" | "failed";

export function StatusLine(props: { tone: StatusTone; children: JSX.Element }): JSX.Element {
  return (
    <div class="status-line" data-tone={props.tone}>
      {props.children}
    </div>
  );
}

import type { JSX } from "solid-js";

/** The full-window waiting screen: "Loading…" unless told otherwise. */
export function Splash(props: { text?: string }): JSX.Element {
  return <div class="splash">{props.text ?? "Loading…"}</div>;
}

import { onMount, type JSX } from "solid-js";
import { markSplash } from "../page/startup-marks";

/** The full-window waiting screen: "Loading…" unless told otherwise. */
export function Splash(props: { text?: string }): JSX.Element {
  onMount(markSplash);
  return <div class="splash">{props.text ?? "Loading…"}</div>;
}

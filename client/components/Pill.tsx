// A rounded label in one of the accent tones (see `.pill` in the global stylesheet).
import { splitProps, type JSX } from "solid-js";

export type PillTone = "teal" | "purple" | "gold" | "orange" | "muted";

export interface PillProps extends JSX.HTMLAttributes<HTMLSpanElement> {
  tone: PillTone;
}

export function Pill(props: PillProps): JSX.Element {
  const [own, rest] = splitProps(props, ["tone", "class"]);
  return <span {...rest} class={`pill pill-${own.tone} ${own.class ?? ""}`} />;
}

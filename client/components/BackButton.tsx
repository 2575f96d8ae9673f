// The outlined button with a left arrow that leaves a view for the one before it.
import type { JSX } from "solid-js";
import { Icon } from "./Icon";

export function BackButton(props: { label: string; onClick: () => void; class?: string }): JSX.Element {
  return (
    <button type="button" class={`outline-button transition-colors ${props.class ?? ""}`} onClick={() => props.onClick()}>
      <Icon name="arrow-left" size={13} />
      {props.label}
    </button>
  );
}

// A block of rendered Markdown (a lesson step's instructions), re-rendered whenever the text changes.
import { createMemo, type JSX } from "solid-js";
import { renderMarkdown } from "./markdown";

export interface MarkdownViewProps {
  text?: string | null;
  /** Extra class names after `markdown-body`. */
  class?: string;
  style?: JSX.CSSProperties;
}

export function MarkdownView(props: MarkdownViewProps): JSX.Element {
  const html = createMemo(() => renderMarkdown(props.text));
  return <div class={props.class ? `markdown-body ${props.class}` : "markdown-body"} style={props.style} innerHTML={html()} />;
}

// An assistant's answer as formatted text: the lesson's Markdown renderer and sanitiser (links open
// outside), with each code block coloured by the lesson highlighter where it knows the language,
// under a bar with its language and a Copy button (beside the code, never over it).
import { createEffect, onCleanup, type JSX } from "solid-js";
import { highlightCode } from "../highlight-code";
import { renderMarkdown } from "../markdown";
import { fencedLanguage } from "./code-language";

/** How long a code block's button says "Copied". */
const COPIED_MS = 2000;

export function AssistantAnswer(props: { text: string }): JSX.Element {
  let root!: HTMLDivElement;
  const timers = new Set<ReturnType<typeof setTimeout>>();
  onCleanup(() => timers.forEach(clearTimeout));

  const addCodeBar = (pre: HTMLElement, code: string, language: string | null) => {
    const button = document.createElement("button");
    button.type = "button";
    button.className = "chat-code-copy";
    button.textContent = "Copy";
    button.setAttribute("aria-label", "Copy code");
    button.title = "Copy code";
    button.addEventListener("click", () => {
      navigator.clipboard?.writeText(code).then(
        () => {
          button.textContent = "Copied";
          const timer = setTimeout(() => {
            timers.delete(timer);
            button.textContent = "Copy";
          }, COPIED_MS);
          timers.add(timer);
        },
        () => undefined, // a refused clipboard changes nothing
      );
    });
    const name = document.createElement("span");
    name.textContent = language ?? "code";
    const bar = document.createElement("div");
    bar.className = "chat-code-bar";
    bar.append(name, button);
    const block = document.createElement("div");
    block.className = "chat-code";
    pre.replaceWith(block);
    block.append(bar, pre);
  };

  createEffect(() => {
    root.innerHTML = renderMarkdown(props.text);
    for (const code of root.querySelectorAll<HTMLElement>("pre > code")) {
      const text = code.textContent ?? "";
      const language = fencedLanguage(code.className);
      if (language) code.innerHTML = highlightCode(text.replace(/\n$/, ""), language);
      addCodeBar(code.parentElement!, text.replace(/\n$/, ""), language);
    }
  });

  return <div ref={root} class="markdown-body chat-answer" />;
}

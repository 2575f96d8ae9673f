// An assistant's answer as formatted text: the lesson's Markdown renderer and sanitiser (links open
// outside), with each code block coloured by the lesson highlighter where it knows the language
// and given a Copy button.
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

  const addCopyButton = (pre: HTMLElement, code: string) => {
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
    pre.append(button);
  };

  createEffect(() => {
    root.innerHTML = renderMarkdown(props.text);
    for (const code of root.querySelectorAll<HTMLElement>("pre > code")) {
      const text = code.textContent ?? "";
      const language = fencedLanguage(code.className);
      if (language) code.innerHTML = highlightCode(text.replace(/\n$/, ""), language);
      addCopyButton(code.parentElement!, text.replace(/\n$/, ""));
    }
  });

  return <div ref={root} class="markdown-body chat-answer" />;
}

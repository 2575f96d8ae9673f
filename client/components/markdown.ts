// Lesson text to safe HTML: Markdown in the GitHub-flavoured dialect with single line breaks kept,
// then sanitised before anything reaches the page.
import DOMPurify from "dompurify";
import { Marked } from "marked";

const markdown = new Marked({ gfm: true, breaks: true, silent: true });

// A sanitiser of our own, so the link hook below touches nothing else that sanitises HTML.
const sanitiser = DOMPurify(window);

// Links in lesson text never replace the client: each opens as a new window, which the desktop
// host hands to the system's browser (and refuses for anything that is not a web, mail or phone
// address); a plain browser opens a new tab.
sanitiser.addHook("afterSanitizeAttributes", (node) => {
  if (node.tagName === "A" && node.hasAttribute("href")) {
    node.setAttribute("target", "_blank");
    node.setAttribute("rel", "noopener noreferrer");
  }
});

/**
 * The HTML for a piece of Markdown, with script elements, event-handler attributes and
 * script-carrying addresses removed. Anything that is not a text renders as nothing.
 */
export function renderMarkdown(text: unknown): string {
  if (typeof text !== "string" || text === "") return "";
  let html: string;
  try {
    html = markdown.parse(text, { async: false });
  } catch {
    // The renderer reports its own failures as text in silent mode; this is the last resort.
    html = text.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;");
  }
  return sanitiser.sanitize(html);
}

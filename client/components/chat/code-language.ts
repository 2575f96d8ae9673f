// The highlighter's language for a fenced code block in an answer, from the fence's info word as
// the Markdown renderer puts it in the block's class ("language-py"). Only languages the
// highlighter knows are coloured; the common short names the model writes map onto them.
import { HIGHLIGHT_LANGUAGES } from "../highlight-code";

const ALIASES: Record<string, string> = {
  js: "javascript",
  jsx: "javascript",
  mjs: "javascript",
  node: "javascript",
  ts: "typescript",
  tsx: "typescript",
  py: "python",
  python3: "python",
  rs: "rust",
  htm: "html",
  xml: "html",
  sh: "shell",
  bash: "shell",
  zsh: "shell",
  console: "shell",
  shellscript: "shell",
};

/** The highlighter's language for a code element's class list, or null when it knows none. */
export function fencedLanguage(className: string): string | null {
  const word = /(?:^|\s)language-(\S+)/.exec(className)?.[1]?.toLowerCase();
  if (!word) return null;
  const language = Object.hasOwn(ALIASES, word) ? ALIASES[word] : word;
  return HIGHLIGHT_LANGUAGES.includes(language) ? language : null;
}

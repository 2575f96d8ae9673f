// The languages a pushed snippet may name: the keys of the client's code highlighter, and the
// file extensions each is taken from when the instructor does not name one.

export const SNIPPET_LANGUAGES = ["javascript", "typescript", "python", "rust", "html", "css", "shell"] as const;
export type SnippetLanguage = (typeof SNIPPET_LANGUAGES)[number];

const BY_EXTENSION: Record<string, SnippetLanguage> = {
  js: "javascript",
  mjs: "javascript",
  cjs: "javascript",
  jsx: "javascript",
  ts: "typescript",
  mts: "typescript",
  cts: "typescript",
  tsx: "typescript",
  py: "python",
  rs: "rust",
  html: "html",
  htm: "html",
  css: "css",
  sh: "shell",
  bash: "shell",
  zsh: "shell",
};

export function isSnippetLanguage(name: string): name is SnippetLanguage {
  return (SNIPPET_LANGUAGES as readonly string[]).includes(name);
}

/** The language of a file by its extension (case-insensitive), or undefined when none fits. */
export function languageOfFile(file: string): SnippetLanguage | undefined {
  const name = file.split(/[\\/]/).pop() ?? "";
  const dot = name.lastIndexOf(".");
  return dot > 0 ? BY_EXTENSION[name.slice(dot + 1).toLowerCase()] : undefined;
}

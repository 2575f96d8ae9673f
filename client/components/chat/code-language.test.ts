import { describe, expect, it } from "vitest";
import { fencedLanguage } from "./code-language";

describe("a fenced block's language", () => {
  const table: [string, string | null][] = [
    ["language-python", "python"],
    ["language-py", "python"],
    ["language-Python", "python"],
    ["language-js", "javascript"],
    ["language-typescript", "typescript"],
    ["language-ts", "typescript"],
    ["language-bash", "shell"],
    ["language-sh", "shell"],
    ["language-shell", "shell"],
    ["language-rust", "rust"],
    ["language-html", "html"],
    ["language-css", "css"],
    ["hljs language-python", "python"],
    ["language-go", null],
    ["language-", null],
    ["", null],
    ["python", null],
    ["language-constructor", null],
    ["language-__proto__", null],
  ];
  it.each(table)("%j: %j", (className, language) => {
    expect(fencedLanguage(className)).toBe(language);
  });
});

import { describe, expect, it } from "vitest";
import { snippetInsertion } from "./insert-rule";

describe("inserting a snippet into the terminal", () => {
  // Each row: the snippet, whether the shell has bracketed paste on, and the text pasted (null: not offered).
  const table: [string, string, boolean, string | null][] = [
    ["one line, bracketed paste on", "ls -la", true, "ls -la"],
    ["one line, bracketed paste off", "ls -la", false, "ls -la"],
    ["one line with a final line break, off: the break is left off", "ls -la\n", false, "ls -la"],
    ["one line with final CR LF breaks, on", "ls -la\r\n\r\n", true, "ls -la"],
    ["two lines, on", "echo one\necho two", true, "echo one\necho two"],
    ["two lines, off: not offered", "echo one\necho two", false, null],
    ["two lines with a final break, on", "echo one\necho two\n", true, "echo one\necho two"],
    ["CR LF lines, off: not offered", "a\r\nb", false, null],
    ["a blank line inside, on", "a\n\nb", true, "a\n\nb"],
    ["empty: not offered", "", true, null],
    ["only line breaks and blanks: not offered", " \n\n", true, null],
  ];
  it.each(table)("%s", (_name, code, bracketed, pasted) => {
    expect(snippetInsertion(code, bracketed)).toBe(pasted);
  });
});

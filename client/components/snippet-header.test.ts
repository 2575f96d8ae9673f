// @vitest-environment node
import { describe, expect, it } from "vitest";
import { snippetHeaderLabels } from "./snippet-header";

describe("snippet header labels by width", () => {
  // Each row: the header's width (null: not measured), the title, the insert button's words
  // (null: its icon alone) and whether Copy shows its word.
  const table: [number | null, string, string | null, boolean][] = [
    [null, "Code from instructor", "Insert into terminal", true],
    [1180, "Code from instructor", "Insert into terminal", true],
    [560, "Code from instructor", "Insert into terminal", true],
    [559, "Code from instructor", "Insert", true],
    [470, "Code from instructor", "Insert", true],
    [469, "Code from instructor", null, false],
    [400, "Code from instructor", null, false],
    [390, "Code from instructor", null, false],
    [389, "Code", null, false],
    [320, "Code", null, false],
    [0, "Code", null, false],
  ];
  it.each(table)("%s px: %s, %s, copy words %s", (width, title, insert, copyWords) => {
    expect(snippetHeaderLabels(width)).toEqual({ title, insert, copyWords });
  });
});

import { describe, expect, it } from "vitest";
import { snippetHeaderLabels } from "./snippet-header";

describe("snippet header labels by width", () => {
  // Each row: the header's width (null: not measured), the title, the insert button's words
  // (null: its icon alone) and whether Copy shows its word.
  const table: [number | null, string, string | null, boolean][] = [
    [null, "Code from instructor", "Insert into terminal", true],
    [1180, "Code from instructor", "Insert into terminal", true],
    [620, "Code from instructor", "Insert into terminal", true],
    [619, "Code from instructor", "Insert", true],
    [530, "Code from instructor", "Insert", true],
    [529, "Code from instructor", null, false],
    [440, "Code from instructor", null, false],
    [439, "Code", null, false],
    // The live lesson's terminal column at 1000 px.
    [320, "Code", null, false],
    [0, "Code", null, false],
  ];
  it.each(table)("%s px: %s, %s, copy words %s", (width, title, insert, copyWords) => {
    expect(snippetHeaderLabels(width)).toEqual({ title, insert, copyWords });
  });
});

import { describe, expect, it } from "vitest";
import { formatFieldPath, parseDocumentName, parseFieldPath } from "../../firestore/paths.ts";

describe("field paths", () => {
  const parsed: [string, string[]][] = [
    ["title", ["title"]],
    ["a.b_c.D9", ["a", "b_c", "D9"]],
    ["step_completions.`l1:s1`", ["step_completions", "l1:s1"]],
    ["`a.b`.c", ["a.b", "c"]],
    ["`with \\` quote`", ["with ` quote"]],
    ["`back\\\\slash`", ["back\\slash"]],
    ["`9lives`", ["9lives"]],
  ];
  it.each(parsed)("%s", (text, segments) => {
    expect(parseFieldPath(text)).toEqual(segments);
    expect(parseFieldPath(formatFieldPath(segments))).toEqual(segments);
  });

  it.each(["", "a.", ".a", "a..b", "`open", "l1:s1", "9lives", "a.`b`c", "``"])("refuses %j", (text) => {
    expect(() => parseFieldPath(text)).toThrow(/field path|must be back-quoted|ends with|unterminated|empty|expected/);
  });
});

describe("document names", () => {
  it("splits a nested document name", () => {
    expect(parseDocumentName("projects/demo-qlm/databases/(default)/documents/progress/u1/courses/c1", "n")).toEqual({
      project: "demo-qlm",
      database: "(default)",
      segments: ["progress", "u1", "courses", "c1"],
    });
  });

  const refused: [string, string][] = [
    ["projects/p/databases/(default)/documents/courses", "names a collection"],
    ["projects/p/databases/(default)/documents", "names a collection"],
    ["projects/p/documents/courses/c1", "not of the form"],
    ["projects/p/databases/(default)/documents/courses//c1", "empty segment"],
    ["projects/p/databases/(default)/documents/courses/__id__", "reserved"],
  ];
  it.each(refused)("refuses %s", (name, message) => {
    expect(() => parseDocumentName(name, "n")).toThrow(message);
  });
});

import { describe, expect, it } from "vitest";
import type { StoredDocument } from "../../firestore/mutation.ts";
import { compareIds, parseQuery, runQuery, type QueryDocument } from "../../firestore/query.ts";
import type { Fields } from "../../firestore/values.ts";

const nameOf = (segments: string[]) => `projects/p/databases/(default)/documents/${segments.join("/")}`;
const stored = (fields: Fields): StoredDocument => ({ fields, createTime: "2024-01-01T00:00:00Z", updateTime: "2024-01-01T00:00:00Z" });
const str = (s: string) => ({ stringValue: s });
const docs: QueryDocument[] = [
  { segments: ["courses", "c2"], document: stored({ status: str("draft"), tags: { arrayValue: { values: [str("x")] } } }) },
  { segments: ["courses", "c1"], document: stored({ status: str("published"), n: { integerValue: "1" } }) },
  { segments: ["courses", "c10"], document: stored({ status: str("published"), n: { doubleValue: 1 } }) },
  { segments: ["courses", "c3"], document: stored({ title: str("no status"), tags: { arrayValue: { values: [str("x"), str("y")] } } }) },
  { segments: ["courses", "c1", "lessons", "b"], document: stored({ status: str("published") }) },
  { segments: ["courses", "c1", "lessons", "a"], document: stored({}) },
  { segments: ["courses", "c2", "lessons", "a"], document: stored({}) },
  { segments: ["progress", "u1", "courses", "c1"], document: stored({}) },
];
const eq = (field: string, value: unknown) => ({ fieldFilter: { field: { fieldPath: field }, op: "EQUAL", value } });
const byName = [{ field: { fieldPath: "__name__" }, direction: "ASCENDING" }];

describe("runQuery", () => {
  const cases: [string, string[], Record<string, unknown>, string[]][] = [
    ["whole collection in name order", [], { from: [{ collectionId: "courses" }], orderBy: byName }, ["courses/c1", "courses/c10", "courses/c2", "courses/c3"]],
    ["one equality filter; documents without the field are left out", [], { from: [{ collectionId: "courses" }], where: eq("status", str("published")) }, ["courses/c1", "courses/c10"]],
    ["integer filter matches an equal double", [], { from: [{ collectionId: "courses" }], where: eq("n", { integerValue: "1" }) }, ["courses/c1", "courses/c10"]],
    ["subcollection under a parent document only", ["courses", "c1"], { from: [{ collectionId: "lessons" }] }, ["courses/c1/lessons/a", "courses/c1/lessons/b"]],
    ["collection under a user's progress", ["progress", "u1"], { from: [{ collectionId: "courses" }] }, ["progress/u1/courses/c1"]],
    ["all descendants", [], { from: [{ collectionId: "lessons", allDescendants: true }] }, ["courses/c1/lessons/a", "courses/c1/lessons/b", "courses/c2/lessons/a"]],
    ["array-contains", [], { from: [{ collectionId: "courses" }], where: { fieldFilter: { field: { fieldPath: "tags" }, op: "ARRAY_CONTAINS", value: str("y") } } }, ["courses/c3"]],
    ["in", [], { from: [{ collectionId: "courses" }], where: { fieldFilter: { field: { fieldPath: "status" }, op: "IN", value: { arrayValue: { values: [str("draft"), str("gone")] } } } } }, ["courses/c2"]],
    ["AND of two filters", [], { from: [{ collectionId: "courses" }], where: { compositeFilter: { op: "AND", filters: [eq("status", str("published")), eq("n", { doubleValue: 1 })] } } }, ["courses/c1", "courses/c10"]],
    ["document name equality", [], { from: [{ collectionId: "courses" }], where: eq("__name__", { referenceValue: nameOf(["courses", "c2"]) }) }, ["courses/c2"]],
    ["operators as numbers (Google's REST client)", [], { from: [{ collectionId: "courses" }], where: { compositeFilter: { op: 1, filters: [{ fieldFilter: { field: { fieldPath: "status" }, op: 5, value: str("published") } }] } }, orderBy: [{ field: { fieldPath: "__name__" }, direction: 2 }] }, ["courses/c10", "courses/c1"]],
    ["descending, offset and limit", [], { from: [{ collectionId: "courses" }], orderBy: [{ field: { fieldPath: "__name__" }, direction: "DESCENDING" }], offset: 1, limit: 2 }, ["courses/c2", "courses/c10"]],
  ];
  it.each(cases)("%s", (_name, parent, structuredQuery, expected) => {
    const found = runQuery(parseQuery(structuredQuery), parent, docs, nameOf);
    expect(found.map((d) => d.segments.join("/"))).toEqual(expected);
  });

  it("projects selected fields", () => {
    const q = parseQuery({ from: [{ collectionId: "courses" }], select: { fields: [{ fieldPath: "status" }] }, where: eq("n", { integerValue: "1" }) });
    expect(runQuery(q, [], docs, nameOf).map((d) => d.document.fields)).toEqual([{ status: str("published") }, { status: str("published") }]);
  });

  const unsupported: [string, Record<string, unknown>, string][] = [
    ["ordering by a field", { from: [{ collectionId: "courses" }], orderBy: [{ field: { fieldPath: "title" } }] }, "UNIMPLEMENTED"],
    ["a range filter", { from: [{ collectionId: "courses" }], where: { fieldFilter: { field: { fieldPath: "n" }, op: "LESS_THAN", value: { integerValue: "2" } } } }, "UNIMPLEMENTED"],
    ["a cursor", { from: [{ collectionId: "courses" }], startAt: { values: [] } }, "UNIMPLEMENTED"],
    ["two collections", { from: [{ collectionId: "a" }, { collectionId: "b" }] }, "INVALID_ARGUMENT"],
    ["an unknown operator", { from: [{ collectionId: "a" }], where: { fieldFilter: { field: { fieldPath: "n" }, op: "LIKE", value: { nullValue: null } } } }, "INVALID_ARGUMENT"],
    ["a negative limit", { from: [{ collectionId: "a" }], limit: -1 }, "INVALID_ARGUMENT"],
  ];
  it.each(unsupported)("refuses %s with %s", (_name, raw, code) => {
    expect(() => parseQuery(raw)).toThrow(expect.objectContaining({ code }));
  });
});

describe("compareIds", () => {
  it("orders ids by code point (UTF-8 byte order), not by UTF-16 unit", () => {
    const ids = ["a", "B", "é", "\u{1F600}", "\uFFFD", "", "aa"];
    expect([...ids].sort(compareIds)).toEqual(["", "B", "a", "aa", "é", "\uFFFD", "\u{1F600}"]);
  });
});

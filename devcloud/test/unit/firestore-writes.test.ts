import { describe, expect, it } from "vitest";
import { applyFieldMask } from "../../firestore/fields.ts";
import { applyWrite, parseWrite, type StoredDocument } from "../../firestore/mutation.ts";
import { FirestoreStore } from "../../firestore/store.ts";
import { type Fields, parseTimestampJson, type Value } from "../../firestore/values.ts";

const db = { project: "demo-qlm", database: "(default)" };
const NAME = "projects/demo-qlm/databases/(default)/documents/progress/u1/courses/c1";
const str = (s: string) => ({ stringValue: s });
const int = (n: number) => ({ integerValue: String(n) });
const map = (fields: Fields) => ({ mapValue: { fields } });
const arr = (...values: Value[]): Value => ({ arrayValue: { values } });

describe("applyFieldMask", () => {
  const stored: Fields = { a: int(1), m: map({ keep: str("k"), x: int(1) }), s: str("scalar") };
  const cases: [string, Fields, string[][], Fields][] = [
    ["sets a top-level field", { a: int(2) }, [["a"]], { ...stored, a: int(2) }],
    ["sets one key of a map, keeping the others", { m: map({ x: int(9) }) }, [["m", "x"]], { ...stored, m: map({ keep: str("k"), x: int(9) }) }],
    ["creates missing maps on the way", { n: map({ deep: map({ y: int(1) }) }) }, [["n", "deep", "y"]], { ...stored, n: map({ deep: map({ y: int(1) }) }) }],
    ["replaces a scalar on the way by a map", { s: map({ z: int(1) }) }, [["s", "z"]], { ...stored, s: map({ z: int(1) }) }],
    ["removes a masked field the input lacks", {}, [["m", "keep"]], { ...stored, m: map({ x: int(1) }) }],
    ["ignores input fields outside the mask", { a: int(5), other: int(1) }, [], stored],
  ];
  it.each(cases)("%s", (_name, input, mask, expected) => {
    const before = structuredClone(stored);
    expect(applyFieldMask(stored, input, mask)).toEqual(expected);
    expect(stored).toEqual(before);
  });
});

describe("applyWrite", () => {
  const existing: StoredDocument = {
    fields: { completed_lessons: arr(str("l0"), int(1)), n: int(5), d: { doubleValue: 1.5 }, keep: str("k") },
    createTime: "2024-01-01T00:00:00Z",
    updateTime: "2024-01-02T00:00:00Z",
  };
  const T = "2025-01-01T00:00:00.000001Z";
  const update = (extra: Record<string, unknown>, fields: Fields = {}) => parseWrite({ update: { name: NAME, fields }, ...extra }, 0, db);

  const cases: [string, StoredDocument | undefined, ReturnType<typeof update>, Fields][] = [
    ["a set replaces every field", existing, update({}, { x: int(1) }), { x: int(1) }],
    ["a set creates a missing document", undefined, update({}, { x: int(1) }), { x: int(1) }],
    [
      "appendMissingElements adds only new elements (1.0 counts as 1)",
      existing,
      update({ updateMask: { fieldPaths: [] }, updateTransforms: [{ fieldPath: "completed_lessons", appendMissingElements: { values: [str("l0"), { doubleValue: 1 }, str("l1"), str("l1")] } }] }),
      { ...existing.fields, completed_lessons: arr(str("l0"), int(1), str("l1")) },
    ],
    [
      "appendMissingElements on a missing field starts a list",
      existing,
      update({ updateMask: { fieldPaths: [] }, updateTransforms: [{ fieldPath: "fresh", appendMissingElements: { values: [str("a")] } }] }),
      { ...existing.fields, fresh: arr(str("a")) },
    ],
    [
      "removeAllFromArray removes every equal element",
      existing,
      update({ updateMask: { fieldPaths: [] }, updateTransforms: [{ fieldPath: "completed_lessons", removeAllFromArray: { values: [str("l0")] } }] }),
      { ...existing.fields, completed_lessons: arr(int(1)) },
    ],
    [
      "increment keeps integers whole and saturates at the int64 limit",
      { ...existing, fields: { n: int(5), big: { integerValue: "9223372036854775800" } } },
      update({ updateMask: { fieldPaths: [] }, updateTransforms: [{ fieldPath: "n", increment: int(2) }, { fieldPath: "big", increment: int(100) }] }),
      { n: int(7), big: { integerValue: "9223372036854775807" } },
    ],
    [
      "increment of a double or a non-number",
      existing,
      update({ updateMask: { fieldPaths: [] }, updateTransforms: [{ fieldPath: "d", increment: int(1) }, { fieldPath: "keep", increment: { doubleValue: 0.5 } }] }),
      { ...existing.fields, d: { doubleValue: 2.5 }, keep: { doubleValue: 0.5 } },
    ],
    [
      "server time becomes the commit time",
      existing,
      update({ updateMask: { fieldPaths: ["keep"] }, updateTransforms: [{ fieldPath: "at", setToServerValue: "REQUEST_TIME" }] }, { keep: str("new") }),
      { ...existing.fields, keep: str("new"), at: { timestampValue: T } },
    ],
  ];
  it.each(cases)("%s", (_name, stored, write, fields) => {
    const { document } = applyWrite(stored, write, T);
    expect(document?.fields).toEqual(fields);
    expect(document?.updateTime).toBe(T);
    expect(document?.createTime).toBe(stored?.createTime ?? T);
  });

  const failing: [string, StoredDocument | undefined, Record<string, unknown>, string][] = [
    ["exists:true on a missing document", undefined, { currentDocument: { exists: true } }, "NOT_FOUND"],
    ["exists:false on an existing document", existing, { currentDocument: { exists: false } }, "ALREADY_EXISTS"],
    ["an update time that does not match", existing, { currentDocument: { updateTime: "2020-01-01T00:00:00Z" } }, "FAILED_PRECONDITION"],
  ];
  it.each(failing)("%s fails with %s", (_name, stored, extra, code) => {
    expect(() => applyWrite(stored, update(extra), T)).toThrow(expect.objectContaining({ code }));
  });

  const malformed: [string, unknown, string][] = [
    ["neither update nor delete", {}, 'needs "update" or "delete"'],
    ["a document of another project", { update: { name: NAME.replace("demo-qlm", "other"), fields: {} } }, "is not in projects/demo-qlm"],
    ["a collection name", { update: { name: NAME.replace("/c1", ""), fields: {} } }, "names a collection"],
    ["an unknown transform", { update: { name: NAME }, updateTransforms: [{ fieldPath: "a", frobnicate: {} }] }, "unknown field transform"],
    ["a bad mask path", { update: { name: NAME }, updateMask: { fieldPaths: ["a..b"] } }, "updateMask"],
    ["a bad precondition", { update: { name: NAME }, currentDocument: { exists: "yes" } }, "currentDocument"],
  ];
  it.each(malformed)("refuses %s", (_name, raw, message) => {
    expect(() => parseWrite(raw, 0, db)).toThrow(message);
  });
});

describe("FirestoreStore.commit", () => {
  it("applies all writes of a commit or none", () => {
    const store = new FirestoreStore();
    const key = (id: string) => `projects/demo-qlm/databases/(default)/documents/courses/${id}`;
    store.commit(db, [parseWrite({ update: { name: key("a"), fields: { v: int(1) } } }, 0, db)]);
    const failing = [
      parseWrite({ update: { name: key("a"), fields: { v: int(2) } } }, 0, db),
      parseWrite({ update: { name: key("missing"), fields: {} }, currentDocument: { exists: true } }, 1, db),
    ];
    expect(() => store.commit(db, failing)).toThrow("No document to update");
    expect(store.get({ ...db, segments: ["courses", "a"] })?.fields).toEqual({ v: int(1) });
  });

  it("gives later commits later update times and keeps the create time", () => {
    const store = new FirestoreStore();
    const write = parseWrite({ update: { name: NAME, fields: {} } }, 0, db);
    const first = store.commit(db, [write]).commitTime;
    const second = store.commit(db, [write]).commitTime;
    const micros = (t: string) => {
      const { seconds, nanos } = parseTimestampJson(t, "t");
      return seconds * 1e6 + nanos / 1000;
    };
    expect(micros(second)).toBeGreaterThan(micros(first));
    const doc = store.get({ ...db, segments: ["progress", "u1", "courses", "c1"] });
    expect([doc?.createTime, doc?.updateTime]).toEqual([first, second]);
  });
});

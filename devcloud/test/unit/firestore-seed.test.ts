import { describe, expect, it } from "vitest";
import { firestoreToSeedFields, parseSeed } from "../../firestore/seed.ts";

const db = { project: "demo-qlm", database: "(default)" };

describe("data-set format", () => {
  it("maps every kind of value and back", () => {
    const fields = {
      title: "Intro",
      count: 3,
      ratio: 0.5,
      whole_double: { $double: 2 },
      huge: { $integer: "9007199254740993" },
      at: { $timestamp: "2024-05-01T10:00:00.250Z" },
      ref: { $reference: "courses/c2" },
      bytes: { $bytes: "AAE=" },
      where: { $geopoint: [52.5, 13.4] },
      flag: true,
      nothing: null,
      list: [1, "a", { nested: { deep: false } }],
      empty: {},
    };
    const [doc] = parseSeed({ documents: { "courses/c1": fields } }, db);
    expect(doc.segments).toEqual(["courses", "c1"]);
    expect(doc.fields.count).toEqual({ integerValue: "3" });
    expect(doc.fields.ratio).toEqual({ doubleValue: 0.5 });
    expect(doc.fields.whole_double).toEqual({ doubleValue: 2 });
    expect(doc.fields.at).toEqual({ timestampValue: "2024-05-01T10:00:00.250Z" });
    expect(doc.fields.ref).toEqual({ referenceValue: "projects/demo-qlm/databases/(default)/documents/courses/c2" });
    expect(firestoreToSeedFields(doc.fields, db)).toEqual(fields);
  });

  it("takes a timestamp in milliseconds", () => {
    const [doc] = parseSeed({ documents: { "a/b": { at: { $timestamp: 1714557600123 } } } }, db);
    expect(doc.fields.at).toEqual({ timestampValue: "2024-05-01T10:00:00.123Z" });
  });

  const refused: [string, unknown, string][] = [
    ["no documents key", { "courses/c1": {} }, '{"documents"'],
    ["a collection path", { documents: { courses: {} } }, "even number of segments"],
    ["fields that are not an object", { documents: { "a/b": [1] } }, "must be an object"],
    ["an unknown tag", { documents: { "a/b": { x: { $date: "2024" } } } }, "unknown tagged value"],
    ["an inexact large number", { documents: { "a/b": { x: 2 ** 60 } } }, "too large"],
    ["a bad timestamp", { documents: { "a/b": { x: { $timestamp: "soon" } } } }, "RFC 3339"],
  ];
  it.each(refused)("refuses %s", (_name, raw, message) => {
    expect(() => parseSeed(raw, db)).toThrow(message);
  });
});

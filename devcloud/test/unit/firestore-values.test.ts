import { describe, expect, it } from "vitest";
import { FirestoreError } from "../../firestore/errors.ts";
import { normalizeValue, parseTimestampJson, formatTimestamp, valuesEqual, type Value } from "../../firestore/values.ts";

describe("normalizeValue", () => {
  const accepted: [string, unknown, Value][] = [
    ["string", { stringValue: "x" }, { stringValue: "x" }],
    ["integer as text", { integerValue: "-42" }, { integerValue: "-42" }],
    ["integer as number", { integerValue: 7 }, { integerValue: "7" }],
    ["largest int64", { integerValue: "9223372036854775807" }, { integerValue: "9223372036854775807" }],
    ["double", { doubleValue: 1.5 }, { doubleValue: 1.5 }],
    ["double NaN text", { doubleValue: "NaN" }, { doubleValue: "NaN" }],
    ["double as text", { doubleValue: "2.5" }, { doubleValue: 2.5 }],
    ["null (wire form)", { nullValue: "NULL_VALUE" }, { nullValue: null }],
    ["null (JSON null)", { nullValue: null }, { nullValue: null }],
    ["boolean", { booleanValue: false }, { booleanValue: false }],
    ["timestamp with nanos", { timestampValue: "2026-12-15T12:42:49.003000000Z" }, { timestampValue: "2026-12-15T12:42:49.003Z" }],
    ["timestamp with offset", { timestampValue: "2024-05-01T12:00:00+02:00" }, { timestampValue: "2024-05-01T10:00:00Z" }],
    ["empty map", { mapValue: {} }, { mapValue: { fields: {} } }],
    ["empty array", { arrayValue: {} }, { arrayValue: { values: [] } }],
    [
      "nested map in array",
      { arrayValue: { values: [{ mapValue: { fields: { a: { integerValue: "1" } } } }] } },
      { arrayValue: { values: [{ mapValue: { fields: { a: { integerValue: "1" } } } }] } },
    ],
  ];
  it.each(accepted)("accepts %s", (_name, raw, canonical) => {
    expect(normalizeValue(raw, "v")).toEqual(canonical);
  });

  const refused: [string, unknown, string][] = [
    ["two kinds at once", { stringValue: "a", integerValue: "1" }, "exactly one"],
    ["unknown kind", { fooValue: 1 }, "exactly one"],
    ["not an object", "text", "must be an object"],
    ["integer with a fraction", { integerValue: "1.5" }, "whole number"],
    ["integer beyond int64", { integerValue: "9223372036854775808" }, "64-bit"],
    ["string that is a number", { stringValue: 5 }, "must be a string"],
    ["boolean as text", { booleanValue: "true" }, "true or false"],
    ["array directly in array", { arrayValue: { values: [{ arrayValue: {} }] } }, "another array"],
    ["bad timestamp", { timestampValue: "yesterday" }, "RFC 3339"],
    ["impossible date", { timestampValue: "2024-02-30T00:00:00Z" }, "not a valid date"],
    ["empty field name", { mapValue: { fields: { "": { nullValue: null } } } }, "cannot be empty"],
    ["maps nested too deep", JSON.parse('{"mapValue":{"fields":{"a":'.repeat(30) + '{"nullValue":null}' + "}}}".repeat(30)), "nested at most"],
  ];
  it.each(refused)("refuses %s with INVALID_ARGUMENT", (_name, raw, message) => {
    const call = () => normalizeValue(raw, "v");
    expect(call).toThrow(FirestoreError);
    expect(call).toThrow(message);
  });
});

describe("timestamps", () => {
  const cases: [string, string][] = [
    ["1970-01-01T00:00:00Z", "1970-01-01T00:00:00Z"],
    ["2024-05-01T10:00:00.5Z", "2024-05-01T10:00:00.500Z"],
    ["2024-05-01T10:00:00.123456789Z", "2024-05-01T10:00:00.123456Z"], // kept to the microsecond
    ["2024-05-01T00:30:00-01:00", "2024-05-01T01:30:00Z"],
    ["0001-01-01T00:00:00Z", "0001-01-01T00:00:00Z"],
    ["9999-12-31T23:59:59.999999Z", "9999-12-31T23:59:59.999999Z"],
  ];
  it.each(cases)("%s is stored as %s", (input, stored) => {
    expect(formatTimestamp(parseTimestampJson(input, "t"))).toBe(stored);
  });

  it("accepts the {seconds, nanos} form", () => {
    expect(formatTimestamp(parseTimestampJson({ seconds: 1714557600, nanos: 1000 }, "t"))).toBe("2024-05-01T10:00:00.000001Z");
  });
});

describe("valuesEqual", () => {
  const cases: [string, Value, Value, boolean][] = [
    ["integer and equal double", { integerValue: "1" }, { doubleValue: 1 }, true],
    ["integer and other double", { integerValue: "1" }, { doubleValue: 1.5 }, false],
    ["NaN and NaN", { doubleValue: "NaN" }, { doubleValue: "NaN" }, true],
    ["string and integer", { stringValue: "1" }, { integerValue: "1" }, false],
    ["null and false", { nullValue: null }, { booleanValue: false }, false],
    ["same maps, other key order", { mapValue: { fields: { a: { nullValue: null }, b: { booleanValue: true } } } }, { mapValue: { fields: { b: { booleanValue: true }, a: { nullValue: null } } } }, true],
    ["map with an extra key", { mapValue: { fields: { a: { nullValue: null } } } }, { mapValue: { fields: { a: { nullValue: null }, b: { nullValue: null } } } }, false],
    ["arrays in another order", { arrayValue: { values: [{ integerValue: "1" }, { integerValue: "2" }] } }, { arrayValue: { values: [{ integerValue: "2" }, { integerValue: "1" }] } }, false],
    ["same instant", { timestampValue: "2024-05-01T10:00:00Z" }, { timestampValue: "2024-05-01T10:00:00Z" }, true],
  ];
  it.each(cases)("%s", (_name, a, b, equal) => {
    expect(valuesEqual(a, b)).toBe(equal);
    expect(valuesEqual(b, a)).toBe(equal);
  });
});

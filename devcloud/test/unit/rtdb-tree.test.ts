import { describe, expect, it } from "vitest";
import { parsePath } from "../../rtdb/path.ts";
import { getAt, type Json, mergeAt, setAt, toExportJson, toStored } from "../../rtdb/tree.ts";

const NOW = 1_700_000_000_000;

describe("paths", () => {
  it.each([
    ["", []],
    ["/", []],
    ["/a/b/", ["a", "b"]],
    ["auth_callbacks/6f1c-…", ["auth_callbacks", "6f1c-…"]],
  ])("%j", (text, segments) => expect(parsePath(text)).toEqual(segments));

  it.each(["a.b", "a/$x", "a#", "a[0]", "x\u0001"])("refuses %j", (text) => {
    expect(() => parsePath(text)).toThrow("contains one of");
  });

  it("refuses paths deeper than 32 keys", () => {
    expect(() => parsePath("a/".repeat(33))).toThrow("at most 32 keys");
  });
});

describe("toStored", () => {
  const cases: [string, unknown, Json, Json][] = [
    ["a list becomes keyed children", ["a", "b"], null, { 0: "a", 1: "b" }],
    ["null children and empty maps vanish", { a: null, b: {}, c: { d: null }, e: 1 }, null, { e: 1 }],
    ["an empty map is no value", {}, null, null],
    ["server timestamp", { at: { ".sv": "timestamp" } }, null, { at: NOW }],
    ["nested server timestamp", { a: { b: [{ ".sv": "timestamp" }] } }, null, { a: { b: { 0: NOW } } }],
    ["increment of a stored number", { n: { ".sv": { increment: 2 } } }, { n: 40 }, { n: 42 }],
    ["increment of nothing", { n: { ".sv": { increment: 2 } } }, { n: "text" }, { n: 2 }],
    ["priorities are dropped", { ".priority": 1, ".value": { a: 1 } }, null, { a: 1 }],
    ["priority beside children", { ".priority": 1, a: 1 }, null, { a: 1 }],
  ];
  it.each(cases)("%s", (_name, raw, existing, stored) => {
    expect(toStored(raw, existing, NOW)).toEqual(stored);
  });

  it.each([
    ["a bad key", { "a.b": 1 }, "contains one of"],
    ["a non-finite number", { a: Number.NaN }, "finite"],
    ["an unknown server value", { a: { ".sv": "uuid" } }, "unknown server value"],
    ["a dot key", { ".info": 1 }, "contains one of"],
  ])("refuses %s", (_name, raw, message) => {
    expect(() => toStored(raw, null, NOW)).toThrow(message);
  });
});

describe("setAt and mergeAt", () => {
  const root: Json = { sessions: { c1: { live: true, cursor: "c1.0.0.0" }, c2: { live: false } } };

  it("sets below, above and removes emptied parents without changing the old tree", () => {
    const before = structuredClone(root);
    expect(setAt(root, ["sessions", "c1", "cursor"], "c1.1.0.0")).toEqual({ sessions: { c1: { live: true, cursor: "c1.1.0.0" }, c2: { live: false } } });
    expect(setAt(root, ["sessions", "c2", "live"], null)).toEqual({ sessions: { c1: { live: true, cursor: "c1.0.0.0" } } });
    expect(setAt(root, ["sessions"], null)).toBeNull();
    expect(setAt("leaf", ["a", "b"], 1)).toEqual({ a: { b: 1 } });
    expect(root).toEqual(before);
  });

  it("merges multi-segment keys and resolves server values against what was stored", () => {
    const { root: next, changes } = mergeAt(root, ["sessions"], { "c1/cursor": "c1.2.0.0", c3: { at: { ".sv": "timestamp" } }, "c2/live": null }, NOW);
    expect(next).toEqual({ sessions: { c1: { live: true, cursor: "c1.2.0.0" }, c3: { at: NOW } } });
    expect(changes).toEqual([
      { path: ["c1", "cursor"], value: "c1.2.0.0" },
      { path: ["c3"], value: { at: NOW } },
      { path: ["c2", "live"], value: null },
    ]);
    expect(getAt(root, ["sessions", "c2", "live"])).toBe(false);
  });

  it("refuses an update that writes a path and its child", () => {
    expect(() => mergeAt(root, [], { a: 1, "a/b": 2 }, NOW)).toThrow("lies above");
  });
});

describe("toExportJson", () => {
  it.each([
    ["dense indexes become a list", { 0: "a", 1: "b", 2: "c" }, ["a", "b", "c"]],
    ["half-used indexes become a list with holes", { 0: "a", 2: "c" }, ["a", null, "c"]],
    ["sparse indexes stay keyed", { 0: "a", 5: "f" }, { 0: "a", 5: "f" }],
    ["mixed keys stay keyed", { 0: "a", x: "b" }, { 0: "a", x: "b" }],
    ["leading zeros are not indexes", { "01": "a" }, { "01": "a" }],
  ])("%s", (_name, value, exported) => {
    expect(toExportJson(value as Json)).toEqual(exported);
  });
});

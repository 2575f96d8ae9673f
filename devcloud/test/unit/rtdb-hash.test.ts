// The node hash that transactions compare, checked against the SDK's own
// computation: each value is written to an offline SDK database (no server, no
// connection) and the hash of the node the SDK builds from it is read back.

import { deleteApp, initializeApp } from "firebase/app";
import { connectDatabaseEmulator, type Database, type DataSnapshot, getDatabase, goOffline, onValue, ref, set } from "firebase/database";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { compareKeys, doubleHex, nodeHash } from "../../rtdb/hash.ts";
import { type Json, toStored } from "../../rtdb/tree.ts";

const app = initializeApp({ projectId: "demo-hash", databaseURL: "https://demo-hash-default-rtdb.firebaseio.com" }, "rtdb-hash");
let db: Database;
let counter = 0;

beforeAll(() => {
  db = getDatabase(app);
  // Never reached: the database goes offline before its first connection attempt.
  connectDatabaseEmulator(db, "127.0.0.1", 1);
  goOffline(db);
});

afterAll(() => deleteApp(app));

/** The snapshot the SDK builds for `value` from a local write. */
function sdkSnapshot(value: unknown): DataSnapshot {
  const r = ref(db, `values/v${counter++}`);
  set(r, value).catch(() => {}); // stays pending: the database is offline
  let snapshot: DataSnapshot | undefined;
  // A location with a local write raises its value at once.
  onValue(r, (s) => (snapshot = s), { onlyOnce: true });
  if (!snapshot) throw new Error("the SDK raised no value for a local write");
  return snapshot;
}

function sdkHash(value: unknown): string {
  return (sdkSnapshot(value) as unknown as { _node: { hash(): string } })._node.hash();
}

function bitsHex(v: number): string {
  const b = Buffer.alloc(8);
  b.writeDoubleBE(v);
  return b.toString("hex");
}

// Values just below a power of two and around the smallest normal double,
// where the SDK's exponent arithmetic differs from the true bits.
const QUIRKS = [4.450147717014403e-308, 2.225073858507202e-308, 9.094947017729281e-13, 0.00012207031249999999, -1.862645149230957e-9];

// Each value as a client writes it; the server hashes its stored form.
const cases: [string, unknown][] = [
  ["null", null],
  ["empty object", {}],
  ["empty string", ""],
  ["ascii string", "hello"],
  ["string that looks like a number", "42"],
  ["accented string", "Grüße, çà"],
  ["astral characters", "ok 😀 𝄞"],
  ["lone high surrogate before a letter", "\ud800a"],
  ["lone low surrogate", "a\udc00"],
  ["string with separators", "a:b::c"],
  ["zero", 0],
  ["negative zero", -0],
  ["one", 1],
  ["negative integer", -17],
  ["int32 max", 2147483647],
  ["beyond int32", 2147483648],
  ["2^53", 2 ** 53],
  ["large integer", 1_700_000_000_123],
  ["half", 0.5],
  ["tenth", 0.1],
  ["negative float", -273.15],
  ["one third", 1 / 3],
  ["large float", 1e300],
  ["largest double", Number.MAX_VALUE],
  ["smallest subnormal", Number.MIN_VALUE],
  ["subnormal", 1e-310],
  ...QUIRKS.map((q): [string, unknown] => [`quirk ${q}`, q]),
  ["true", true],
  ["false", false],
  ["flat object", { b: 1, a: "x", c: true }],
  ["children sorted by key", { z: 1, a: 2, m: { y: 3, b: 4 } }],
  ["integer-like keys sort numerically and first", { b: 1, "10": 2, "9": 3, a: 4, "-1": 5, "100": 6 }],
  ["equal integer keys: shorter first", { "7": 1, "007": 2, "07": 3 }],
  ["beyond int32 keys sort as text", { "2147483648": 1, "2147483647": 2, "99": 3, "-2147483649": 4, "-2147483648": 5 }],
  ["eleven digits sort as text", { "12345678901": 1, "2": 2, "a": 3 }],
  ["upper case before lower case", { a: 1, B: 2, _: 3, "~": 4, "é": 5 }],
  ["list", ["a", "b", "c"]],
  ["list with a gap", [1, null, 3]],
  ["nulls and empty objects inside", { a: null, b: {}, c: { d: null }, e: 1 }],
  ["all children empty", { a: null, b: {} }],
  ["nested course progress", { c1: { completed: { l1: true, l2: true }, score: 87.5, at: 1714557600250, title: "Intro" } }],
  ["deep nesting", { a: { b: { c: { d: { e: { f: "deep" } } } } } }],
  ["mixed", { list: [1, 2.5, "three", false, { four: 4 }], n: -0.001, s: "", t: true }],
];

describe("nodeHash", () => {
  it.each(cases)("%s: same hash as the SDK", (_name, value) => {
    expect(nodeHash(toStored(value, null, 0))).toBe(sdkHash(value));
  });

  it("skips null children and empty objects that were not cleaned up", () => {
    const raw = { a: null, b: {}, c: { d: null }, e: 1 };
    expect(nodeHash(raw)).toBe(sdkHash(raw));
    expect(nodeHash(raw)).toBe(nodeHash({ e: 1 }));
  });

  it("gives absent values the empty hash and present ones 28-character base64 SHA-1", () => {
    expect([nodeHash(null), nodeHash({}), nodeHash({ a: {} })]).toEqual(["", "", ""]);
    for (const [, value] of cases) {
      const hash = nodeHash(toStored(value, null, 0));
      if (hash !== "") expect(hash).toMatch(/^[A-Za-z0-9+/]{27}=$/);
    }
  });

  it("tells apart values that only differ in type, key or nesting", () => {
    const distinct: Json[] = [1, "1", true, "true", { a: 1 }, { a: "1" }, { b: 1 }, { a: { a: 1 } }, 1.0000000000000002, 0.1, "hello"];
    expect(new Set(distinct.map(nodeHash)).size).toBe(distinct.length);
  });

  it("does not depend on the order keys were written in", () => {
    expect(nodeHash({ a: 1, b: { c: 2, d: 3 } })).toBe(nodeHash({ b: { d: 3, c: 2 }, a: 1 }));
  });
});

describe("compareKeys", () => {
  it.each([
    [["b", "a", "10", "9", "-1"], ["-1", "9", "10", "a", "b"]],
    [["007", "7", "07"], ["7", "07", "007"]],
    [["2147483648", "2147483647", "1"], ["1", "2147483647", "2147483648"]],
    [["a", "B", "_", "Z", "é"], ["B", "Z", "_", "a", "é"]],
  ])("orders %j as %j, like the SDK's own iteration", (keys, sorted) => {
    expect([...keys].sort(compareKeys)).toEqual(sorted);
    const sdkOrder: string[] = [];
    sdkSnapshot(Object.fromEntries(keys.map((k) => [k, 1]))).forEach((child) => {
      sdkOrder.push(child.key!);
    });
    expect(sdkOrder).toEqual(sorted);
  });
});

describe("doubleHex", () => {
  it.each([0, 1, -1, 0.1, 1 / 3, 42, 2 ** 53, 1e300, Number.MIN_VALUE, -273.15])("%d: the double's own bits", (v) => {
    expect(doubleHex(v)).toBe(bitsHex(v));
  });

  it("keeps the sign of negative zero", () => {
    expect(doubleHex(-0)).toBe("8000000000000000");
  });

  it.each(QUIRKS)("%d: follows the SDK's arithmetic where it differs from the true bits", (v) => {
    expect(doubleHex(v)).not.toBe(bitsHex(v));
    expect(nodeHash(v)).toBe(sdkHash(v));
  });

  it.each([NaN, Infinity, -Infinity])("refuses %d", (v) => {
    expect(() => doubleHex(v)).toThrow("only finite numbers");
  });
});

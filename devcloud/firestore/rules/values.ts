// Values of the rules language at run time: null, bool, int (bigint), float (number),
// string, bytes, timestamp, duration, latlng, path, list, map, set and map diff; how
// document fields become such values; equality, ordering and the methods each type has.
//
// A failed operation throws RulesError (the rules language's error value). UNKNOWN is
// a value the evaluator cannot know: a field of a document a query may return.

import type { Fields, Value } from "../values.ts";
import { doubleToNumber, parseTimestampJson } from "../values.ts";

export class RulesError extends Error {
  constructor(message: string) {
    super(message);
    this.name = "RulesError";
  }
}

/** Stands for a value that depends on which document a query returns. */
export const UNKNOWN: unique symbol = Symbol("unknown");
export type Unknown = typeof UNKNOWN;

export class RBytes {
  constructor(readonly base64: string) {}
}
export class RTimestamp {
  constructor(readonly micros: bigint) {}
}
export class RDuration {
  constructor(readonly nanos: bigint) {}
}
export class RLatLng {
  constructor(
    readonly lat: number,
    readonly lng: number,
  ) {}
}
export class RPath {
  constructor(readonly segments: string[]) {}
  toString(): string {
    return "/" + this.segments.join("/");
  }
}
export class RMap {
  constructor(readonly entries: Map<string, RValue>) {}
  static of(record: Record<string, RValue>): RMap {
    return new RMap(new Map(Object.entries(record)));
  }
}
export class RSet {
  readonly items: RValue[];
  constructor(items: RValue[]) {
    this.items = [];
    for (const i of items) if (!this.items.some((x) => equal(x, i))) this.items.push(i);
  }
}
export class RMapDiff {
  constructor(
    readonly before: RMap,
    readonly after: RMap,
  ) {}
}

export type RValue = null | boolean | bigint | number | string | RBytes | RTimestamp | RDuration | RLatLng | RPath | RValue[] | RMap | RSet | RMapDiff;

export function typeName(v: RValue | Unknown): string {
  if (v === UNKNOWN) return "unknown";
  if (v === null) return "null";
  if (typeof v === "boolean") return "bool";
  if (typeof v === "bigint") return "int";
  if (typeof v === "number") return "float";
  if (typeof v === "string") return "string";
  if (Array.isArray(v)) return "list";
  if (v instanceof RMap) return "map";
  if (v instanceof RSet) return "set";
  if (v instanceof RTimestamp) return "timestamp";
  if (v instanceof RDuration) return "duration";
  if (v instanceof RPath) return "path";
  if (v instanceof RBytes) return "bytes";
  if (v instanceof RLatLng) return "latlng";
  return "map_diff";
}

export function isType(v: RValue, type: string): boolean {
  const t = typeName(v);
  return t === type || (type === "number" && (t === "int" || t === "float"));
}

// ---- from stored documents ----

export function fromFirestore(v: Value): RValue {
  if ("nullValue" in v) return null;
  if ("booleanValue" in v) return v.booleanValue;
  if ("integerValue" in v) return BigInt(v.integerValue);
  if ("doubleValue" in v) return doubleToNumber(v.doubleValue);
  if ("stringValue" in v) return v.stringValue;
  if ("timestampValue" in v) {
    const t = parseTimestampJson(v.timestampValue, "timestamp");
    return new RTimestamp(BigInt(t.seconds) * 1_000_000n + BigInt(Math.floor(t.nanos / 1000)));
  }
  if ("bytesValue" in v) return new RBytes(v.bytesValue);
  if ("referenceValue" in v) return new RPath(v.referenceValue.split("/"));
  if ("geoPointValue" in v) return new RLatLng(v.geoPointValue.latitude, v.geoPointValue.longitude);
  if ("arrayValue" in v) return (v.arrayValue.values ?? []).map(fromFirestore);
  return fromFields(v.mapValue.fields ?? {});
}

export function fromFields(fields: Fields): RMap {
  return new RMap(new Map(Object.entries(fields).map(([k, v]) => [k, fromFirestore(v)])));
}

/** Token claims and other plain JSON: whole numbers become ints, as in the real service. */
export function fromJson(x: unknown): RValue {
  if (x === null || x === undefined) return null;
  if (typeof x === "boolean" || typeof x === "string") return x;
  if (typeof x === "number") return Number.isInteger(x) ? BigInt(x) : x;
  if (Array.isArray(x)) return x.map(fromJson);
  if (typeof x === "object") return new RMap(new Map(Object.entries(x as Record<string, unknown>).map(([k, v]) => [k, fromJson(v)])));
  return null;
}

// ---- equality and order ----

export function equal(a: RValue, b: RValue): boolean {
  if ((typeof a === "bigint" || typeof a === "number") && (typeof b === "bigint" || typeof b === "number")) {
    if (typeof a === "bigint" && typeof b === "bigint") return a === b;
    return Number(a) === Number(b);
  }
  if (a === null || b === null || typeof a !== "object" || typeof b !== "object") return a === b;
  if (Array.isArray(a)) return Array.isArray(b) && a.length === b.length && a.every((x, i) => equal(x, b[i]));
  if (a instanceof RMap)
    return b instanceof RMap && a.entries.size === b.entries.size && [...a.entries].every(([k, v]) => b.entries.has(k) && equal(v, b.entries.get(k)!));
  if (a instanceof RSet) return b instanceof RSet && a.items.length === b.items.length && a.items.every((x) => b.items.some((y) => equal(x, y)));
  if (a instanceof RTimestamp) return b instanceof RTimestamp && a.micros === b.micros;
  if (a instanceof RDuration) return b instanceof RDuration && a.nanos === b.nanos;
  if (a instanceof RPath) return b instanceof RPath && a.segments.join("/") === b.segments.join("/");
  if (a instanceof RBytes) return b instanceof RBytes && a.base64 === b.base64;
  if (a instanceof RLatLng) return b instanceof RLatLng && a.lat === b.lat && a.lng === b.lng;
  return false;
}

export function compare(a: RValue, b: RValue): number {
  if ((typeof a === "bigint" || typeof a === "number") && (typeof b === "bigint" || typeof b === "number")) {
    if (typeof a === "bigint" && typeof b === "bigint") return a < b ? -1 : a > b ? 1 : 0;
    return Number(a) < Number(b) ? -1 : Number(a) > Number(b) ? 1 : 0;
  }
  if (typeof a === "string" && typeof b === "string") return a < b ? -1 : a > b ? 1 : 0;
  if (a instanceof RTimestamp && b instanceof RTimestamp) return a.micros < b.micros ? -1 : a.micros > b.micros ? 1 : 0;
  if (a instanceof RDuration && b instanceof RDuration) return a.nanos < b.nanos ? -1 : a.nanos > b.nanos ? 1 : 0;
  throw new RulesError(`cannot order ${typeName(a)} and ${typeName(b)}`);
}

// ---- methods ----

function want<T>(v: RValue, check: (x: RValue) => x is RValue & T, type: string, where: string): T {
  if (!check(v)) throw new RulesError(`${where} needs ${type}, got ${typeName(v)}`);
  return v as T;
}
const isString = (x: RValue): x is string => typeof x === "string";
const isList = (x: RValue): x is RValue[] => Array.isArray(x);
const isInt = (x: RValue): x is bigint => typeof x === "bigint";
const isListOrSet = (x: RValue): x is RValue[] | RSet => Array.isArray(x) || x instanceof RSet;
const itemsOf = (x: RValue[] | RSet): RValue[] => (Array.isArray(x) ? x : x.items);
const contains = (items: RValue[], v: RValue) => items.some((x) => equal(x, v));

/** Firestore rules use RE2 syntax; JavaScript's expressions agree on what rules use. */
function regex(pattern: string, where: string, flags = ""): RegExp {
  try {
    return new RegExp(pattern, flags);
  } catch (err) {
    throw new RulesError(`${where}: bad regular expression: ${(err as Error).message}`);
  }
}

function mapDiffKeys(d: RMapDiff, kind: string): RSet {
  const before = d.before.entries;
  const after = d.after.entries;
  const keys = new Set([...before.keys(), ...after.keys()]);
  const pick = (k: string) => {
    const inB = before.has(k);
    const inA = after.has(k);
    switch (kind) {
      case "addedKeys":
        return !inB && inA;
      case "removedKeys":
        return inB && !inA;
      case "changedKeys":
        return inB && inA && !equal(before.get(k)!, after.get(k)!);
      case "unchangedKeys":
        return inB && inA && equal(before.get(k)!, after.get(k)!);
      default: // affectedKeys
        return !inB || !inA || !equal(before.get(k)!, after.get(k)!);
    }
  };
  return new RSet([...keys].filter(pick));
}

function numberArg(x: RValue, where: string): number {
  if (typeof x !== "number" && typeof x !== "bigint") throw new RulesError(`${where} needs a number, got ${typeName(x)}`);
  return Number(x);
}

function toInt(x: number, where: string): bigint {
  if (!Number.isFinite(x)) throw new RulesError(`${where}: ${x} is not a whole number`);
  return BigInt(x);
}

/** Every method a value may have, by name; the checker refuses rules calling any other. */
export const METHODS: Record<string, (self: RValue, args: RValue[]) => RValue> = {
  size: (self) => {
    if (typeof self === "string") return BigInt([...self].length);
    if (Array.isArray(self)) return BigInt(self.length);
    if (self instanceof RMap) return BigInt(self.entries.size);
    if (self instanceof RSet) return BigInt(self.items.length);
    if (self instanceof RBytes) return BigInt(Buffer.from(self.base64, "base64").length);
    throw new RulesError(`size() is not defined on ${typeName(self)}`);
  },
  lower: (self) => want<string>(self, isString, "a string", "lower()").toLowerCase(),
  upper: (self) => want<string>(self, isString, "a string", "upper()").toUpperCase(),
  trim: (self) => want<string>(self, isString, "a string", "trim()").trim(),
  matches: (self, [re]) => {
    const text = want<string>(self, isString, "a string", "matches()");
    // A match must cover the whole string.
    return regex(`^(?:${want<string>(re, isString, "a string", "matches()")})$`, "matches()", "u").test(text);
  },
  replace: (self, [re, sub]) =>
    want<string>(self, isString, "a string", "replace()").replace(
      regex(want<string>(re, isString, "a string", "replace()"), "replace()", "gu"),
      // RE2 writes groups as \1; JavaScript's replacement text as $1.
      want<string>(sub, isString, "a string", "replace()").replace(/\$/g, "$$$$").replace(/\\(\d)/g, "$$$1"),
    ),
  split: (self, [re]) => want<string>(self, isString, "a string", "split()").split(regex(want<string>(re, isString, "a string", "split()"), "split()", "u")),
  hasAll: (self, [other]) => {
    const mine = itemsOf(want(self, isListOrSet, "a list or set", "hasAll()"));
    return itemsOf(want(other, isListOrSet, "a list or set", "hasAll()")).every((x) => contains(mine, x));
  },
  hasAny: (self, [other]) => {
    const mine = itemsOf(want(self, isListOrSet, "a list or set", "hasAny()"));
    return itemsOf(want(other, isListOrSet, "a list or set", "hasAny()")).some((x) => contains(mine, x));
  },
  hasOnly: (self, [other]) => {
    const allowed = itemsOf(want(other, isListOrSet, "a list or set", "hasOnly()"));
    return itemsOf(want(self, isListOrSet, "a list or set", "hasOnly()")).every((x) => contains(allowed, x));
  },
  join: (self, [sep]) => {
    const items = want<RValue[]>(self, isList, "a list", "join()");
    if (!items.every(isString)) throw new RulesError("join() needs a list of strings");
    return items.join(want<string>(sep, isString, "a string", "join()"));
  },
  concat: (self, [other]) => [...want<RValue[]>(self, isList, "a list", "concat()"), ...want<RValue[]>(other, isList, "a list", "concat()")],
  removeAll: (self, [other]) => {
    const drop = want<RValue[]>(other, isList, "a list", "removeAll()");
    return want<RValue[]>(self, isList, "a list", "removeAll()").filter((x) => !contains(drop, x));
  },
  toSet: (self) => new RSet(want<RValue[]>(self, isList, "a list", "toSet()")),
  union: (self, [other]) => new RSet([...want<RSet>(self, (x): x is RSet => x instanceof RSet, "a set", "union()").items, ...itemsOf(want(other, isListOrSet, "a set", "union()"))]),
  intersection: (self, [other]) => {
    const theirs = itemsOf(want(other, isListOrSet, "a set", "intersection()"));
    return new RSet(want<RSet>(self, (x): x is RSet => x instanceof RSet, "a set", "intersection()").items.filter((x) => contains(theirs, x)));
  },
  difference: (self, [other]) => {
    const theirs = itemsOf(want(other, isListOrSet, "a set", "difference()"));
    return new RSet(want<RSet>(self, (x): x is RSet => x instanceof RSet, "a set", "difference()").items.filter((x) => !contains(theirs, x)));
  },
  keys: (self) => [...want<RMap>(self, (x): x is RMap => x instanceof RMap, "a map", "keys()").entries.keys()],
  values: (self) => [...want<RMap>(self, (x): x is RMap => x instanceof RMap, "a map", "values()").entries.values()],
  get: (self, [key, fallback]) => {
    const map = want<RMap>(self, (x): x is RMap => x instanceof RMap, "a map", "get()");
    // A list key walks nested maps: m.get(['a', 'b'], d).
    const path = Array.isArray(key) ? key : [key];
    let current: RValue = map;
    for (const k of path) {
      if (!(current instanceof RMap) || typeof k !== "string" || !current.entries.has(k)) return fallback === undefined ? null : fallback;
      current = current.entries.get(k)!;
    }
    return current;
  },
  diff: (self, [other]) =>
    new RMapDiff(want<RMap>(other, (x): x is RMap => x instanceof RMap, "a map", "diff()"), want<RMap>(self, (x): x is RMap => x instanceof RMap, "a map", "diff()")),
  addedKeys: (self) => mapDiffKeys(want<RMapDiff>(self, (x): x is RMapDiff => x instanceof RMapDiff, "a map diff", "addedKeys()"), "addedKeys"),
  removedKeys: (self) => mapDiffKeys(want<RMapDiff>(self, (x): x is RMapDiff => x instanceof RMapDiff, "a map diff", "removedKeys()"), "removedKeys"),
  changedKeys: (self) => mapDiffKeys(want<RMapDiff>(self, (x): x is RMapDiff => x instanceof RMapDiff, "a map diff", "changedKeys()"), "changedKeys"),
  unchangedKeys: (self) => mapDiffKeys(want<RMapDiff>(self, (x): x is RMapDiff => x instanceof RMapDiff, "a map diff", "unchangedKeys()"), "unchangedKeys"),
  affectedKeys: (self) => mapDiffKeys(want<RMapDiff>(self, (x): x is RMapDiff => x instanceof RMapDiff, "a map diff", "affectedKeys()"), "affectedKeys"),
  toMillis: (self) => want<RTimestamp>(self, (x): x is RTimestamp => x instanceof RTimestamp, "a timestamp", "toMillis()").micros / 1000n,
  seconds: (self) => {
    if (self instanceof RTimestamp) return self.micros / 1_000_000n - (self.micros % 1_000_000n < 0n ? 1n : 0n);
    if (self instanceof RDuration) return self.nanos / 1_000_000_000n;
    throw new RulesError(`seconds() is not defined on ${typeName(self)}`);
  },
  nanos: (self) => {
    if (self instanceof RTimestamp) return (((self.micros % 1_000_000n) + 1_000_000n) % 1_000_000n) * 1000n;
    if (self instanceof RDuration) return self.nanos % 1_000_000_000n;
    throw new RulesError(`nanos() is not defined on ${typeName(self)}`);
  },
};

/** Global functions and namespaced ones (math.floor); get/exists are the evaluator's own. */
export const FUNCTIONS: Record<string, (args: RValue[]) => RValue> = {
  int: ([x]) => {
    if (typeof x === "bigint") return x;
    if (typeof x === "number" && Number.isFinite(x)) return BigInt(Math.trunc(x));
    if (typeof x === "string" && /^-?\d+$/.test(x)) return BigInt(x);
    throw new RulesError(`int() cannot convert ${typeName(x)}`);
  },
  float: ([x]) => {
    if (typeof x === "bigint" || typeof x === "number") return Number(x);
    if (typeof x === "string" && x.trim() !== "" && !Number.isNaN(Number(x))) return Number(x);
    throw new RulesError(`float() cannot convert ${typeName(x)}`);
  },
  string: ([x]) => {
    if (x === null) return "null";
    if (typeof x === "boolean" || typeof x === "bigint" || typeof x === "string") return String(x);
    if (typeof x === "number") return String(x);
    if (x instanceof RPath) return x.toString();
    throw new RulesError(`string() cannot convert ${typeName(x)}`);
  },
  path: ([x]) => new RPath(want<string>(x, isString, "a string", "path()").split("/").filter((s) => s !== "")),
  debug: ([x]) => x,
  "math.abs": ([x]) => (typeof x === "bigint" ? (x < 0n ? -x : x) : Math.abs(want<number>(x, (v): v is number => typeof v === "number", "a number", "math.abs()"))),
  "math.ceil": ([x]) => toInt(Math.ceil(numberArg(x, "math.ceil()")), "math.ceil()"),
  "math.floor": ([x]) => toInt(Math.floor(numberArg(x, "math.floor()")), "math.floor()"),
  "math.round": ([x]) => toInt(Math.round(numberArg(x, "math.round()")), "math.round()"),
  "math.isNaN": ([x]) => Number.isNaN(numberArg(x, "math.isNaN()")),
  "math.isInfinite": ([x]) => Math.abs(numberArg(x, "math.isInfinite()")) === Infinity,
  "timestamp.value": ([ms]) => new RTimestamp(want<bigint>(ms, isInt, "an int", "timestamp.value()") * 1000n),
  "duration.value": ([n, unit]) => {
    const scale: Record<string, bigint> = { w: 604_800_000_000_000n, d: 86_400_000_000_000n, h: 3_600_000_000_000n, m: 60_000_000_000n, s: 1_000_000_000n, ms: 1_000_000n, ns: 1n };
    const u = want<string>(unit, isString, "a unit", "duration.value()");
    if (!(u in scale)) throw new RulesError(`duration.value(): unknown unit "${u}"`);
    return new RDuration(want<bigint>(n, isInt, "an int", "duration.value()") * scale[u]);
  },
};

/** Functions that read documents; the evaluator answers them. */
export const DOCUMENT_FUNCTIONS = ["get", "exists", "getAfter", "existsAfter"] as const;

/** Names usable before a dot of a namespaced function (math.floor). */
export const NAMESPACES = ["math", "timestamp", "duration"];

// Firestore values in the REST API's JSON form: checking and normalising what
// clients send, comparing values the way Firestore does, and timestamps.

import { invalidArgument } from "./errors.ts";

export type DoubleJson = number | "NaN" | "Infinity" | "-Infinity";

export type Value =
  | { nullValue: null }
  | { booleanValue: boolean }
  | { integerValue: string }
  | { doubleValue: DoubleJson }
  | { timestampValue: string }
  | { stringValue: string }
  | { bytesValue: string }
  | { referenceValue: string }
  | { geoPointValue: { latitude: number; longitude: number } }
  | { arrayValue: { values?: Value[] } }
  | { mapValue: { fields?: Fields } };

export type Fields = { [name: string]: Value };

const VALUE_KINDS = [
  "nullValue",
  "booleanValue",
  "integerValue",
  "doubleValue",
  "timestampValue",
  "stringValue",
  "bytesValue",
  "referenceValue",
  "geoPointValue",
  "arrayValue",
  "mapValue",
] as const;
export type ValueKind = (typeof VALUE_KINDS)[number];

const INT64_MIN = -(2n ** 63n);
const INT64_MAX = 2n ** 63n - 1n;
const BASE64 = /^[A-Za-z0-9+/_-]*={0,2}$/;

export function kindOf(value: Value): ValueKind {
  return Object.keys(value)[0] as ValueKind;
}

function isPlainObject(x: unknown): x is Record<string, unknown> {
  return typeof x === "object" && x !== null && !Array.isArray(x);
}

// Firestore refuses maps and arrays nested deeper than this.
const MAX_DEPTH = 20;

/** Checks one value as received over the wire and returns its canonical form. */
export function normalizeValue(raw: unknown, where: string, insideArray = false, depth = 0): Value {
  if (depth > MAX_DEPTH) throw invalidArgument(`${where}: values may be nested at most ${MAX_DEPTH} levels deep`);
  if (!isPlainObject(raw)) throw invalidArgument(`${where}: a value must be an object such as {"stringValue": "…"}`);
  const keys = Object.keys(raw);
  if (keys.length !== 1 || !(VALUE_KINDS as readonly string[]).includes(keys[0]))
    throw invalidArgument(`${where}: a value must have exactly one of ${VALUE_KINDS.join(", ")}; got ${JSON.stringify(keys)}`);
  const kind = keys[0] as ValueKind;
  const v = raw[kind];
  switch (kind) {
    case "nullValue":
      if (v !== null && v !== "NULL_VALUE" && v !== 0) throw invalidArgument(`${where}: nullValue must be "NULL_VALUE"`);
      return { nullValue: null };
    case "booleanValue":
      if (typeof v !== "boolean") throw invalidArgument(`${where}: booleanValue must be true or false`);
      return { booleanValue: v };
    case "integerValue":
      return { integerValue: normalizeInteger(v, where) };
    case "doubleValue":
      return { doubleValue: normalizeDouble(v, where) };
    case "timestampValue":
      return { timestampValue: formatTimestamp(parseTimestampJson(v, where)) };
    case "stringValue":
      if (typeof v !== "string") throw invalidArgument(`${where}: stringValue must be a string`);
      return { stringValue: v };
    case "bytesValue":
      if (typeof v !== "string" || !BASE64.test(v)) throw invalidArgument(`${where}: bytesValue must be base64 text`);
      return { bytesValue: v };
    case "referenceValue":
      if (typeof v !== "string" || !/^projects\/[^/]+\/databases\/[^/]+\/documents\/.+/.test(v))
        throw invalidArgument(`${where}: referenceValue must be a full document name`);
      return { referenceValue: v };
    case "geoPointValue": {
      const lat = isPlainObject(v) ? (v.latitude ?? 0) : undefined;
      const lng = isPlainObject(v) ? (v.longitude ?? 0) : undefined;
      if (typeof lat !== "number" || typeof lng !== "number" || Math.abs(lat) > 90 || Math.abs(lng) > 180)
        throw invalidArgument(`${where}: geoPointValue needs a latitude in [-90, 90] and a longitude in [-180, 180]`);
      return { geoPointValue: { latitude: lat, longitude: lng } };
    }
    case "arrayValue": {
      if (insideArray) throw invalidArgument(`${where}: an array cannot directly contain another array`);
      if (!isPlainObject(v)) throw invalidArgument(`${where}: arrayValue must be an object with "values"`);
      const items = v.values ?? [];
      if (!Array.isArray(items)) throw invalidArgument(`${where}: arrayValue.values must be a list`);
      return { arrayValue: { values: items.map((item, i) => normalizeValue(item, `${where}[${i}]`, true, depth + 1)) } };
    }
    case "mapValue": {
      if (!isPlainObject(v)) throw invalidArgument(`${where}: mapValue must be an object with "fields"`);
      return { mapValue: { fields: normalizeFields(v.fields ?? {}, where, depth + 1) } };
    }
  }
}

/** Checks a document's field map (or a map value's fields). */
export function normalizeFields(raw: unknown, where: string, depth = 0): Fields {
  if (!isPlainObject(raw)) throw invalidArgument(`${where}: fields must be an object`);
  const out: Fields = {};
  for (const [name, value] of Object.entries(raw)) {
    if (name === "") throw invalidArgument(`${where}: a field name cannot be empty`);
    out[name] = normalizeValue(value, where ? `${where}.${name}` : name, false, depth);
  }
  return out;
}

function normalizeInteger(v: unknown, where: string): string {
  let n: bigint;
  if (typeof v === "number" && Number.isInteger(v)) n = BigInt(v);
  else if (typeof v === "string" && /^-?\d+$/.test(v)) n = BigInt(v);
  else throw invalidArgument(`${where}: integerValue must be a whole number written as a string`);
  if (n < INT64_MIN || n > INT64_MAX) throw invalidArgument(`${where}: integerValue ${v} is outside the 64-bit range`);
  return n.toString();
}

// JSON has no NaN or infinities, so those travel as texts, as in Firestore's REST API.
function normalizeDouble(v: unknown, where: string): DoubleJson {
  if (typeof v === "number") return Number.isNaN(v) ? "NaN" : v === Infinity ? "Infinity" : v === -Infinity ? "-Infinity" : v;
  if (v === "NaN" || v === "Infinity" || v === "-Infinity") return v;
  if (typeof v === "string" && v.trim() !== "" && !Number.isNaN(Number(v))) return normalizeDouble(Number(v), where);
  throw invalidArgument(`${where}: doubleValue must be a number`);
}

export function doubleToNumber(d: DoubleJson): number {
  return typeof d === "number" ? d : Number(d);
}

function numericValue(v: Value): { int: bigint } | { double: number } | null {
  if ("integerValue" in v) return { int: BigInt(v.integerValue) };
  if ("doubleValue" in v) return { double: doubleToNumber(v.doubleValue) };
  return null;
}

/** Firestore equality: 1 equals 1.0, NaN equals NaN, maps and arrays compare deeply. */
export function valuesEqual(a: Value, b: Value): boolean {
  const na = numericValue(a);
  const nb = numericValue(b);
  if (na || nb) {
    if (!na || !nb) return false;
    if ("int" in na && "int" in nb) return na.int === nb.int;
    const x = "int" in na ? Number(na.int) : na.double;
    const y = "int" in nb ? Number(nb.int) : nb.double;
    return (Number.isNaN(x) && Number.isNaN(y)) || x === y;
  }
  const kind = kindOf(a);
  if (kind !== kindOf(b)) return false;
  switch (kind) {
    case "arrayValue": {
      const xs = (a as { arrayValue: { values?: Value[] } }).arrayValue.values ?? [];
      const ys = (b as { arrayValue: { values?: Value[] } }).arrayValue.values ?? [];
      return xs.length === ys.length && xs.every((x, i) => valuesEqual(x, ys[i]));
    }
    case "mapValue":
      return fieldsEqual(
        (a as { mapValue: { fields?: Fields } }).mapValue.fields ?? {},
        (b as { mapValue: { fields?: Fields } }).mapValue.fields ?? {},
      );
    case "geoPointValue": {
      const p = (a as { geoPointValue: { latitude: number; longitude: number } }).geoPointValue;
      const q = (b as { geoPointValue: { latitude: number; longitude: number } }).geoPointValue;
      return p.latitude === q.latitude && p.longitude === q.longitude;
    }
    default:
      // Every remaining kind holds one primitive, already in canonical form.
      return (a as Record<string, unknown>)[kind] === (b as Record<string, unknown>)[kind];
  }
}

export function fieldsEqual(a: Fields, b: Fields): boolean {
  const ka = Object.keys(a);
  if (ka.length !== Object.keys(b).length) return false;
  return ka.every((k) => k in b && valuesEqual(a[k], b[k]));
}

// ---- timestamps ----

export interface Timestamp {
  seconds: number;
  nanos: number;
}

const RFC3339 = /^(\d{4})-(\d{2})-(\d{2})[Tt](\d{2}):(\d{2}):(\d{2})(?:\.(\d{1,9}))?(?:([Zz])|([+-])(\d{2}):(\d{2}))$/;
const MIN_SECONDS = -62135596800; // 0001-01-01T00:00:00Z
const MAX_SECONDS = 253402300799; // 9999-12-31T23:59:59Z

/** Parses an RFC 3339 text (or a {seconds, nanos} object) into seconds and nanoseconds. */
export function parseTimestampJson(v: unknown, where: string): Timestamp {
  if (isPlainObject(v)) {
    const seconds = Number(v.seconds ?? 0);
    const nanos = Number(v.nanos ?? 0);
    if (!Number.isInteger(seconds) || !Number.isInteger(nanos) || nanos < 0 || nanos > 999_999_999)
      throw invalidArgument(`${where}: timestampValue needs whole seconds and nanos in [0, 999999999]`);
    return checkRange(truncateToMicros({ seconds, nanos }), where);
  }
  if (typeof v !== "string") throw invalidArgument(`${where}: timestampValue must be an RFC 3339 text`);
  const m = RFC3339.exec(v);
  if (!m) throw invalidArgument(`${where}: timestampValue "${v}" is not an RFC 3339 time such as 2024-05-01T10:00:00.123Z`);
  const [, y, mo, d, h, mi, s, frac, , sign, oh, om] = m;
  const date = new Date(0);
  date.setUTCFullYear(Number(y), Number(mo) - 1, Number(d));
  date.setUTCHours(Number(h), Number(mi), Number(s), 0);
  if (date.getUTCDate() !== Number(d) || date.getUTCHours() !== Number(h) || Number(s) > 59)
    throw invalidArgument(`${where}: timestampValue "${v}" is not a valid date and time`);
  let seconds = Math.floor(date.getTime() / 1000);
  if (sign) seconds -= (sign === "+" ? 1 : -1) * (Number(oh) * 3600 + Number(om) * 60);
  const nanos = frac ? Number(frac.padEnd(9, "0")) : 0;
  return checkRange(truncateToMicros({ seconds, nanos }), where);
}

// Firestore keeps timestamps to the microsecond.
function truncateToMicros(t: Timestamp): Timestamp {
  return { seconds: t.seconds, nanos: t.nanos - (t.nanos % 1000) };
}

function checkRange(t: Timestamp, where: string): Timestamp {
  if (t.seconds < MIN_SECONDS || t.seconds > MAX_SECONDS)
    throw invalidArgument(`${where}: timestampValue must lie between the years 0001 and 9999`);
  return t;
}

/** RFC 3339 in UTC with as many fraction digits (0, 3, 6 or 9) as needed. */
export function formatTimestamp(t: Timestamp): string {
  const base = new Date(t.seconds * 1000).toISOString().slice(0, 19);
  if (t.nanos === 0) return `${base}Z`;
  let frac = String(t.nanos).padStart(9, "0");
  while (frac.endsWith("000")) frac = frac.slice(0, -3);
  return `${base}.${frac}Z`;
}

export function timestampFromMicros(micros: number): Timestamp {
  const seconds = Math.floor(micros / 1_000_000);
  return { seconds, nanos: (micros - seconds * 1_000_000) * 1000 };
}

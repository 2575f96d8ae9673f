// The plain-JSON data-set format of the load and export endpoints.
//
//   { "documents": { "courses/c1": { "title": "Intro", "created": { "$timestamp": "2024-05-01T10:00:00Z" } } } }
//
// Keys of "documents" are document paths; values are the document's fields.
// JSON strings, booleans, null, lists and objects map to the same Firestore
// types; a whole number becomes an integer and any other number a double.
// An object with exactly one key starting with "$" is a tagged value:
//   {"$timestamp": "<RFC 3339 time>" or <milliseconds since the epoch>}
//   {"$double": <number>}                     a double even when whole (1.0)
//   {"$integer": "<digits>"}                  an integer beyond 2^53
//   {"$reference": "<document path>"}         a reference to another document
//   {"$bytes": "<base64>"}                    bytes
//   {"$geopoint": [<latitude>, <longitude>]}  a geographic point

import { invalidArgument } from "./errors.ts";
import { checkSegment, type DatabaseId, databaseRoot } from "./paths.ts";
import { doubleToNumber, type Fields, normalizeValue, type Value } from "./values.ts";

function isObject(x: unknown): x is Record<string, unknown> {
  return typeof x === "object" && x !== null && !Array.isArray(x);
}

function taggedKey(x: Record<string, unknown>): string | null {
  const keys = Object.keys(x);
  return keys.length === 1 && keys[0].startsWith("$") ? keys[0] : null;
}

const MAX_DEPTH = 20;

export function seedValueToFirestore(raw: unknown, where: string, db: DatabaseId, insideArray = false, depth = 0): Value {
  if (depth > MAX_DEPTH) throw invalidArgument(`${where}: values may be nested at most ${MAX_DEPTH} levels deep`);
  if (raw === null) return { nullValue: null };
  if (typeof raw === "boolean") return { booleanValue: raw };
  if (typeof raw === "string") return { stringValue: raw };
  if (typeof raw === "number") {
    if (Number.isInteger(raw) && !Number.isSafeInteger(raw))
      throw invalidArgument(`${where}: ${raw} is too large to be exact; write {"$integer": "…"} or {"$double": …}`);
    return Number.isInteger(raw) ? { integerValue: String(raw) } : { doubleValue: raw };
  }
  if (Array.isArray(raw)) {
    if (insideArray) throw invalidArgument(`${where}: an array cannot directly contain another array`);
    return { arrayValue: { values: raw.map((v, i) => seedValueToFirestore(v, `${where}[${i}]`, db, true, depth + 1)) } };
  }
  if (!isObject(raw)) throw invalidArgument(`${where}: unsupported value ${String(raw)}`);
  const tag = taggedKey(raw);
  if (tag === null) return { mapValue: { fields: seedFieldsToFirestore(raw, where, db, depth + 1) } };
  const v = raw[tag];
  switch (tag) {
    case "$timestamp":
      if (typeof v === "number") {
        if (!Number.isFinite(v)) throw invalidArgument(`${where}: $timestamp milliseconds must be a finite number`);
        const seconds = Math.floor(v / 1000);
        return normalizeValue({ timestampValue: { seconds, nanos: Math.round((v - seconds * 1000) * 1e6) } }, where);
      }
      return normalizeValue({ timestampValue: v }, where);
    case "$double":
      return normalizeValue({ doubleValue: v }, where);
    case "$integer":
      return normalizeValue({ integerValue: v }, where);
    case "$bytes":
      return normalizeValue({ bytesValue: v }, where);
    case "$reference":
      if (typeof v !== "string") throw invalidArgument(`${where}: $reference must be a document path`);
      return normalizeValue({ referenceValue: `${databaseRoot(db)}/${v}` }, where);
    case "$geopoint":
      if (!Array.isArray(v) || v.length !== 2) throw invalidArgument(`${where}: $geopoint must be [latitude, longitude]`);
      return normalizeValue({ geoPointValue: { latitude: v[0], longitude: v[1] } }, where);
    default:
      throw invalidArgument(`${where}: unknown tagged value "${tag}" (known: $timestamp, $double, $integer, $bytes, $reference, $geopoint)`);
  }
}

export function seedFieldsToFirestore(raw: Record<string, unknown>, where: string, db: DatabaseId, depth = 0): Fields {
  const fields: Fields = {};
  for (const [name, value] of Object.entries(raw)) {
    if (name === "") throw invalidArgument(`${where}: a field name cannot be empty`);
    fields[name] = seedValueToFirestore(value, `${where}.${name}`, db, false, depth);
  }
  return fields;
}

/** Checks a data set and returns each document's path segments and fields. */
export function parseSeed(raw: unknown, db: DatabaseId): { segments: string[]; fields: Fields }[] {
  if (!isObject(raw) || !isObject(raw.documents))
    throw invalidArgument('a data set must be {"documents": {"<collection>/<id>": {…fields…}, …}}');
  return Object.entries(raw.documents).map(([path, fields]) => {
    const segments = path.split("/");
    segments.forEach((s) => checkSegment(s, `documents["${path}"]`));
    if (segments.length % 2 !== 0) throw invalidArgument(`documents["${path}"]: a document path has an even number of segments`);
    if (!isObject(fields)) throw invalidArgument(`documents["${path}"]: the fields must be an object`);
    return { segments, fields: seedFieldsToFirestore(fields, path, db) };
  });
}

/** The reverse of seedValueToFirestore, used by the export endpoint. */
export function firestoreToSeedValue(value: Value, db: DatabaseId): unknown {
  if ("nullValue" in value) return null;
  if ("booleanValue" in value) return value.booleanValue;
  if ("stringValue" in value) return value.stringValue;
  if ("integerValue" in value) {
    const n = Number(value.integerValue);
    return Number.isSafeInteger(n) ? n : { $integer: value.integerValue };
  }
  if ("doubleValue" in value) {
    const d = doubleToNumber(value.doubleValue);
    return Number.isInteger(d) || !Number.isFinite(d) ? { $double: value.doubleValue } : d;
  }
  if ("timestampValue" in value) return { $timestamp: value.timestampValue };
  if ("bytesValue" in value) return { $bytes: value.bytesValue };
  if ("referenceValue" in value) {
    const root = `${databaseRoot(db)}/`;
    return { $reference: value.referenceValue.startsWith(root) ? value.referenceValue.slice(root.length) : value.referenceValue };
  }
  if ("geoPointValue" in value) return { $geopoint: [value.geoPointValue.latitude, value.geoPointValue.longitude] };
  if ("arrayValue" in value) return (value.arrayValue.values ?? []).map((v) => firestoreToSeedValue(v, db));
  return firestoreToSeedFields(value.mapValue.fields ?? {}, db);
}

export function firestoreToSeedFields(fields: Fields, db: DatabaseId): Record<string, unknown> {
  return Object.fromEntries(Object.entries(fields).map(([k, v]) => [k, firestoreToSeedValue(v, db)]));
}


// Structured queries: checking the subset this service answers and running it
// over the documents of one database.

import { invalidArgument, unimplemented } from "./errors.ts";
import { getField, projectFields } from "./fields.ts";
import { parseFieldPath } from "./paths.ts";
import { normalizeValue, type Value, valuesEqual } from "./values.ts";
import type { StoredDocument } from "./mutation.ts";

type FieldOp = "EQUAL" | "IN" | "ARRAY_CONTAINS" | "ARRAY_CONTAINS_ANY";
type UnaryOp = "IS_NULL" | "IS_NAN" | "IS_NOT_NULL" | "IS_NOT_NAN";
const FIELD_OPS: readonly string[] = ["EQUAL", "IN", "ARRAY_CONTAINS", "ARRAY_CONTAINS_ANY"];
const UNARY_OPS: readonly string[] = ["IS_NULL", "IS_NAN", "IS_NOT_NULL", "IS_NOT_NAN"];
const ORDERING_OPS: readonly string[] = ["LESS_THAN", "LESS_THAN_OR_EQUAL", "GREATER_THAN", "GREATER_THAN_OR_EQUAL", "NOT_EQUAL", "NOT_IN"];

export type Filter =
  | { kind: "field"; path: string[]; op: FieldOp; value: Value }
  | { kind: "unary"; path: string[]; op: UnaryOp }
  | { kind: "composite"; op: "AND" | "OR"; filters: Filter[] };

export interface Query {
  collectionId: string;
  allDescendants: boolean;
  filter: Filter | null;
  descending: boolean;
  offset: number;
  limit: number | null;
  select: string[][] | null;
}

export interface QueryDocument {
  /** Path segments below the database root. */
  segments: string[];
  document: StoredDocument;
}

// Google's REST client (used by firebase-admin with preferRest) sends enums as
// their numbers; the web SDK sends their names.
const FIELD_OP_NAMES = ["", "LESS_THAN", "LESS_THAN_OR_EQUAL", "GREATER_THAN", "GREATER_THAN_OR_EQUAL", "EQUAL", "NOT_EQUAL", "ARRAY_CONTAINS", "IN", "ARRAY_CONTAINS_ANY", "NOT_IN"];
const UNARY_OP_NAMES = ["", "", "IS_NAN", "IS_NULL", "IS_NOT_NAN", "IS_NOT_NULL"];
const COMPOSITE_OP_NAMES = ["", "AND", "OR"];
const DIRECTION_NAMES = ["", "ASCENDING", "DESCENDING"];

function enumName(raw: unknown, names: string[]): string {
  return typeof raw === "number" ? (names[raw] ?? String(raw)) : String(raw);
}

function isObject(x: unknown): x is Record<string, unknown> {
  return typeof x === "object" && x !== null && !Array.isArray(x);
}

export function parseQuery(raw: unknown): Query {
  if (!isObject(raw)) throw invalidArgument("structuredQuery must be an object");
  for (const key of ["startAt", "endAt", "findNearest"])
    if (key in raw) throw unimplemented(`structuredQuery.${key} is not supported by this local Firestore`);
  if (!Array.isArray(raw.from) || raw.from.length !== 1 || !isObject(raw.from[0]) || typeof raw.from[0].collectionId !== "string")
    throw invalidArgument('structuredQuery.from must name exactly one collection: [{"collectionId": "…"}]');
  const from = raw.from[0];
  return {
    collectionId: from.collectionId as string,
    allDescendants: from.allDescendants === true,
    filter: raw.where === undefined ? null : parseFilter(raw.where, "structuredQuery.where"),
    descending: parseOrder(raw.orderBy),
    offset: parseCount(raw.offset, "offset") ?? 0,
    limit: parseCount(raw.limit, "limit"),
    select: parseSelect(raw.select),
  };
}

function parseFilter(raw: unknown, where: string): Filter {
  if (!isObject(raw)) throw invalidArgument(`${where} must be an object`);
  if (isObject(raw.fieldFilter)) {
    const f = raw.fieldFilter;
    const path = parseFieldPath(isObject(f.field) ? f.field.fieldPath : undefined, `${where}.fieldFilter.field`);
    const op = enumName(f.op, FIELD_OP_NAMES);
    if (ORDERING_OPS.includes(op)) throw unimplemented(`${where}: the operator ${op} is not supported by this local Firestore (only equality, in and array-contains)`);
    if (!FIELD_OPS.includes(op)) throw invalidArgument(`${where}: unknown operator ${op}`);
    const value = normalizeValue(f.value, `${where}.fieldFilter.value`);
    if ((op === "IN" || op === "ARRAY_CONTAINS_ANY") && !("arrayValue" in value)) throw invalidArgument(`${where}: ${op} needs an array value`);
    return { kind: "field", path, op: op as FieldOp, value };
  }
  if (isObject(raw.unaryFilter)) {
    const f = raw.unaryFilter;
    const path = parseFieldPath(isObject(f.field) ? f.field.fieldPath : undefined, `${where}.unaryFilter.field`);
    const op = enumName(f.op, UNARY_OP_NAMES);
    if (!UNARY_OPS.includes(op)) throw invalidArgument(`${where}: unknown operator ${op}`);
    return { kind: "unary", path, op: op as UnaryOp };
  }
  if (isObject(raw.compositeFilter)) {
    const f = raw.compositeFilter;
    const op = enumName(f.op, COMPOSITE_OP_NAMES);
    if (op !== "AND" && op !== "OR") throw invalidArgument(`${where}: compositeFilter.op must be AND or OR`);
    if (!Array.isArray(f.filters)) throw invalidArgument(`${where}: compositeFilter.filters must be a list`);
    return { kind: "composite", op, filters: f.filters.map((x, i) => parseFilter(x, `${where}.compositeFilter.filters[${i}]`)) };
  }
  throw invalidArgument(`${where} must hold fieldFilter, unaryFilter or compositeFilter`);
}

// Results always come in document-name order; only that ordering is supported.
function parseOrder(raw: unknown): boolean {
  if (raw === undefined) return false;
  if (!Array.isArray(raw)) throw invalidArgument("structuredQuery.orderBy must be a list");
  let descending = false;
  for (const [i, o] of raw.entries()) {
    const path = isObject(o) && isObject(o.field) ? o.field.fieldPath : undefined;
    if (path !== "__name__") throw unimplemented(`structuredQuery.orderBy[${i}]: ordering by fields is not supported by this local Firestore (only by document name)`);
    descending = isObject(o) && enumName(o.direction, DIRECTION_NAMES) === "DESCENDING";
  }
  return descending;
}

function parseCount(raw: unknown, name: string): number | null {
  if (raw === undefined) return null;
  const n = isObject(raw) ? raw.value : raw;
  if (typeof n !== "number" || !Number.isInteger(n) || n < 0) throw invalidArgument(`structuredQuery.${name} must be a non-negative whole number`);
  return n;
}

function parseSelect(raw: unknown): string[][] | null {
  if (raw === undefined) return null;
  const fields = isObject(raw) ? (raw.fields ?? []) : null;
  if (!Array.isArray(fields)) throw invalidArgument("structuredQuery.select.fields must be a list");
  return fields.map((f, i) => parseFieldPath(isObject(f) ? f.fieldPath : undefined, `structuredQuery.select.fields[${i}]`));
}

/** Whether a document at `segments` lies in the queried collection under `parent`. */
export function inScope(query: Query, parent: string[], segments: string[]): boolean {
  if (segments.length <= parent.length || !parent.every((s, i) => segments[i] === s)) return false;
  if (segments[segments.length - 2] !== query.collectionId) return false;
  return query.allDescendants || segments.length === parent.length + 2;
}

export function matches(filter: Filter | null, doc: QueryDocument, documentNameOf: (segments: string[]) => string): boolean {
  if (!filter) return true;
  if (filter.kind === "composite") {
    const results = filter.filters.map((f) => matches(f, doc, documentNameOf));
    return filter.op === "AND" ? results.every(Boolean) : results.some(Boolean);
  }
  const value =
    filter.path.length === 1 && filter.path[0] === "__name__"
      ? ({ referenceValue: documentNameOf(doc.segments) } as Value)
      : getField(doc.document.fields, filter.path);
  if (value === undefined) return false;
  if (filter.kind === "unary") {
    const isNull = "nullValue" in value;
    const isNaN = "doubleValue" in value && value.doubleValue === "NaN";
    switch (filter.op) {
      case "IS_NULL":
        return isNull;
      case "IS_NAN":
        return isNaN;
      case "IS_NOT_NULL":
        return !isNull;
      case "IS_NOT_NAN":
        return !isNaN && !isNull;
    }
  }
  const list = (v: Value) => ("arrayValue" in v ? (v.arrayValue.values ?? []) : []);
  switch (filter.op) {
    case "EQUAL":
      return valuesEqual(value, filter.value);
    case "IN":
      return list(filter.value).some((c) => valuesEqual(value, c));
    case "ARRAY_CONTAINS":
      return list(value).some((e) => valuesEqual(e, filter.value));
    case "ARRAY_CONTAINS_ANY":
      return list(value).some((e) => list(filter.value).some((c) => valuesEqual(e, c)));
  }
}

/** Orders texts by Unicode code point, which is the UTF-8 byte order Firestore uses for ids. */
export function compareIds(a: string, b: string): number {
  const x = Array.from(a);
  const y = Array.from(b);
  for (let i = 0; i < Math.min(x.length, y.length); i++) {
    const d = x[i].codePointAt(0)! - y[i].codePointAt(0)!;
    if (d !== 0) return d;
  }
  return x.length - y.length;
}

export function compareDocumentPaths(a: string[], b: string[]): number {
  for (let i = 0; i < Math.min(a.length, b.length); i++) {
    const d = compareIds(a[i], b[i]);
    if (d !== 0) return d;
  }
  return a.length - b.length;
}

/** Runs `query` over `documents` of one database: filter, order by name, offset, limit, projection. */
export function runQuery(
  query: Query,
  parent: string[],
  documents: Iterable<QueryDocument>,
  documentNameOf: (segments: string[]) => string,
): QueryDocument[] {
  const found: QueryDocument[] = [];
  for (const doc of documents) if (inScope(query, parent, doc.segments) && matches(query.filter, doc, documentNameOf)) found.push(doc);
  found.sort((a, b) => compareDocumentPaths(a.segments, b.segments) * (query.descending ? -1 : 1));
  const page = found.slice(query.offset, query.limit === null ? undefined : query.offset + query.limit);
  if (!query.select) return page;
  const select = query.select.filter((p) => !(p.length === 1 && p[0] === "__name__"));
  return page.map((d) => ({ segments: d.segments, document: { ...d.document, fields: projectFields(d.document.fields, select) } }));
}

// The database's JSON tree: reading and writing nodes by path without
// touching the input tree, and turning what a client sends into stored form
// (server values resolved, lists turned into keyed children, empty nodes gone).

import { badRequest } from "./errors.ts";
import { checkKey, type Path, parsePath } from "./path.ts";

export type Json = null | boolean | number | string | JsonObject;
export interface JsonObject {
  [key: string]: Json;
}

const MAX_DEPTH = 32;
const MAX_STRING_BYTES = 10 * 1024 * 1024;

function isObject(x: unknown): x is Record<string, unknown> {
  return typeof x === "object" && x !== null && !Array.isArray(x);
}

export function getAt(root: Json, path: Path): Json {
  let node = root;
  for (const key of path) {
    if (!isObject(node)) return null;
    node = node[key] ?? null;
  }
  return node;
}

/** Returns a new tree with `value` (already in stored form) at `path`; emptied parents disappear. */
export function setAt(root: Json, path: Path, value: Json): Json {
  if (path.length === 0) return value;
  const [key, ...rest] = path;
  const node: JsonObject = isObject(root) ? { ...root } : {};
  const child = setAt(node[key] ?? null, rest, value);
  if (child === null) delete node[key];
  else node[key] = child;
  return Object.keys(node).length === 0 ? null : node;
}

/**
 * Checks a value sent by a client and returns it in stored form. Server values
 * ({".sv": "timestamp"}, {".sv": {"increment": n}}) are resolved against
 * `existing`, the value currently stored at the same place.
 */
export function toStored(raw: unknown, existing: Json, now: number, where = "value", depth = 0): Json {
  if (raw === null || raw === undefined) return null;
  if (depth > MAX_DEPTH) throw badRequest(`${where}: the data is nested more than ${MAX_DEPTH} levels deep`);
  if (typeof raw === "boolean") return raw;
  if (typeof raw === "string") {
    if (Buffer.byteLength(raw) > MAX_STRING_BYTES) throw badRequest(`${where}: a string may be at most 10 MB long`);
    return raw;
  }
  if (typeof raw === "number") {
    if (!Number.isFinite(raw)) throw badRequest(`${where}: numbers must be finite`);
    return raw;
  }
  if (Array.isArray(raw)) return toStored(Object.fromEntries(raw.map((v, i) => [String(i), v])), existing, now, where, depth);
  if (!isObject(raw)) throw badRequest(`${where}: unsupported value of type ${typeof raw}`);
  if (".sv" in raw) return resolveServerValue(raw[".sv"], existing, now, where);
  // Priorities are not kept; a {".value": v, ".priority": p} pair stores v.
  if (".value" in raw) return toStored(raw[".value"], existing, now, where, depth);
  const out: JsonObject = {};
  for (const [key, value] of Object.entries(raw)) {
    if (key === ".priority") continue;
    checkKey(key, where);
    const stored = toStored(value, isObject(existing) ? (existing[key] ?? null) : null, now, `${where}/${key}`, depth + 1);
    if (stored !== null) out[key] = stored;
  }
  return Object.keys(out).length === 0 ? null : out;
}

function resolveServerValue(sv: unknown, existing: Json, now: number, where: string): Json {
  if (sv === "timestamp") return now;
  if (isObject(sv) && "increment" in sv) {
    const delta = sv.increment;
    if (typeof delta !== "number" || !Number.isFinite(delta)) throw badRequest(`${where}: increment needs a finite number`);
    return typeof existing === "number" ? existing + delta : delta;
  }
  throw badRequest(`${where}: unknown server value ${JSON.stringify(sv)} (known: "timestamp", {"increment": n})`);
}

export interface MergeResult {
  root: Json;
  /** Each changed child as a path below the merge location and its new stored value. */
  changes: { path: Path; value: Json }[];
}

/**
 * Applies an update: each key of `children` (which may itself be a path such
 * as "a/b") is overwritten below `path`; other children stay as they were.
 */
export function mergeAt(root: Json, path: Path, children: unknown, now: number): MergeResult {
  if (!isObject(children)) throw badRequest("an update must be an object of children to overwrite");
  const entries = Object.entries(children).map(([key, value]) => ({ path: parsePath(key, `update key "${key}"`), raw: value, key }));
  for (const a of entries) {
    if (a.path.length === 0) throw badRequest("an update key cannot be empty");
    for (const b of entries)
      if (a !== b && a.path.length < b.path.length && a.path.every((s, i) => b.path[i] === s))
        throw badRequest(`update key "${a.key}" lies above "${b.key}"; an update cannot write both`);
  }
  const changes = entries.map((e) => ({
    path: e.path,
    value: toStored(e.raw, getAt(root, [...path, ...e.path]), now, e.key),
  }));
  let next = root;
  for (const c of changes) next = setAt(next, [...path, ...c.path], c.value);
  return { root: next, changes };
}

export function jsonEqual(a: Json, b: Json): boolean {
  if (a === b) return true;
  if (!isObject(a) || !isObject(b)) return false;
  const keys = Object.keys(a);
  return keys.length === Object.keys(b).length && keys.every((k) => k in b && jsonEqual(a[k], (b as JsonObject)[k]));
}

/**
 * The REST API's view of a node: children whose keys are all small whole
 * numbers, with at least half of the indexes used, come back as a list.
 */
export function toExportJson(value: Json): unknown {
  if (!isObject(value)) return value;
  const keys = Object.keys(value);
  const indexes = keys.map((k) => (/^(0|[1-9]\d{0,8})$/.test(k) ? Number(k) : -1));
  const max = Math.max(...indexes);
  if (indexes.every((i) => i >= 0) && max < 2 * keys.length) {
    const list: unknown[] = new Array(max + 1).fill(null);
    keys.forEach((k, i) => (list[indexes[i]] = toExportJson(value[k])));
    return list;
  }
  return Object.fromEntries(keys.map((k) => [k, toExportJson(value[k])]));
}

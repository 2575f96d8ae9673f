// One write of a commit: checking it as received, then applying it to the
// stored version of its document (preconditions, field mask, transforms).

import { FirestoreError, invalidArgument, unimplemented } from "./errors.ts";
import { applyFieldMask, getField, setField } from "./fields.ts";
import { type DatabaseId, type DocumentKey, documentName, parseDocumentName, parseFieldPath, sameDatabase } from "./paths.ts";
import { doubleToNumber, type Fields, normalizeFields, normalizeValue, parseTimestampJson, formatTimestamp, type Value, valuesEqual } from "./values.ts";

export interface StoredDocument {
  fields: Fields;
  createTime: string;
  updateTime: string;
}

export type Precondition = { exists: boolean } | { updateTime: string } | null;

export type Transform =
  | { path: string[]; kind: "serverTime" }
  | { path: string[]; kind: "increment" | "maximum" | "minimum"; operand: Value }
  | { path: string[]; kind: "appendMissing" | "removeAll"; elements: Value[] };

export type Write =
  | { kind: "update"; key: DocumentKey; fields: Fields; mask: string[][] | null; transforms: Transform[]; precondition: Precondition }
  | { kind: "delete"; key: DocumentKey; precondition: Precondition };

function isObject(x: unknown): x is Record<string, unknown> {
  return typeof x === "object" && x !== null && !Array.isArray(x);
}

/** Checks one entry of a commit's `writes` list. */
export function parseWrite(raw: unknown, index: number, db: DatabaseId): Write {
  const where = `writes[${index}]`;
  if (!isObject(raw)) throw invalidArgument(`${where}: each write must be an object`);
  if ("transform" in raw) throw unimplemented(`${where}: stand-alone "transform" writes are not supported; send "update" with "updateTransforms"`);
  const precondition = parsePrecondition(raw.currentDocument, where);
  if ("delete" in raw) {
    const key = parseDocumentName(raw.delete, `${where}.delete`);
    checkDatabase(key, db, where);
    return { kind: "delete", key, precondition };
  }
  if (!isObject(raw.update)) throw invalidArgument(`${where}: a write needs "update" or "delete"`);
  const key = parseDocumentName(raw.update.name, `${where}.update.name`);
  checkDatabase(key, db, where);
  const fields = normalizeFields(raw.update.fields ?? {}, "");
  let mask: string[][] | null = null;
  if (raw.updateMask !== undefined) {
    const paths = isObject(raw.updateMask) ? (raw.updateMask.fieldPaths ?? []) : null;
    if (!Array.isArray(paths)) throw invalidArgument(`${where}.updateMask: fieldPaths must be a list`);
    mask = paths.map((p, i) => parseFieldPath(p, `${where}.updateMask.fieldPaths[${i}]`));
  }
  const rawTransforms = raw.updateTransforms ?? [];
  if (!Array.isArray(rawTransforms)) throw invalidArgument(`${where}.updateTransforms must be a list`);
  const transforms = rawTransforms.map((t, i) => parseTransform(t, `${where}.updateTransforms[${i}]`));
  return { kind: "update", key, fields, mask, transforms, precondition };
}

function checkDatabase(key: DocumentKey, db: DatabaseId, where: string): void {
  if (!sameDatabase(key, db))
    throw invalidArgument(`${where}: document ${documentName(key)} is not in projects/${db.project}/databases/${db.database}`);
}

function parsePrecondition(raw: unknown, where: string): Precondition {
  if (raw === undefined) return null;
  if (isObject(raw) && typeof raw.exists === "boolean") return { exists: raw.exists };
  if (isObject(raw) && raw.updateTime !== undefined)
    return { updateTime: formatTimestamp(parseTimestampJson(raw.updateTime, `${where}.currentDocument.updateTime`)) };
  throw invalidArgument(`${where}.currentDocument must hold "exists" (true or false) or "updateTime"`);
}

function parseTransform(raw: unknown, where: string): Transform {
  if (!isObject(raw)) throw invalidArgument(`${where}: a field transform must be an object`);
  const path = parseFieldPath(raw.fieldPath, `${where}.fieldPath`);
  if ("setToServerValue" in raw) {
    // 1 is REQUEST_TIME as Google's REST client numbers it.
    if (raw.setToServerValue !== "REQUEST_TIME" && raw.setToServerValue !== 1) throw invalidArgument(`${where}: setToServerValue must be "REQUEST_TIME"`);
    return { path, kind: "serverTime" };
  }
  for (const kind of ["increment", "maximum", "minimum"] as const) {
    if (kind in raw) {
      const operand = normalizeValue(raw[kind], `${where}.${kind}`);
      if (!("integerValue" in operand) && !("doubleValue" in operand)) throw invalidArgument(`${where}: ${kind} needs a number`);
      return { path, kind, operand };
    }
  }
  for (const [name, kind] of [["appendMissingElements", "appendMissing"], ["removeAllFromArray", "removeAll"]] as const) {
    if (name in raw) {
      const array = normalizeValue({ arrayValue: raw[name] }, `${where}.${name}`);
      return { path, kind, elements: "arrayValue" in array ? (array.arrayValue.values ?? []) : [] };
    }
  }
  throw invalidArgument(`${where}: unknown field transform ${JSON.stringify(Object.keys(raw))}`);
}

/**
 * Applies `write` to the stored document (undefined when absent) at `commitTime`.
 * Returns the new stored document (undefined once deleted) and the values the
 * transforms produced; throws the Firestore error a failed precondition gives.
 */
export function applyWrite(
  stored: StoredDocument | undefined,
  write: Write,
  commitTime: string,
): { document: StoredDocument | undefined; transformResults: Value[] } {
  checkPrecondition(stored, write);
  return applyChanges(stored, write, commitTime);
}

/** `applyWrite` without its precondition: what the document would become. */
export function applyChanges(
  stored: StoredDocument | undefined,
  write: Write,
  commitTime: string,
): { document: StoredDocument | undefined; transformResults: Value[] } {
  if (write.kind === "delete") return { document: undefined, transformResults: [] };
  let fields = write.mask ? applyFieldMask(stored?.fields ?? {}, write.fields, write.mask) : write.fields;
  const transformResults: Value[] = [];
  for (const t of write.transforms) {
    const result = applyTransform(getField(fields, t.path), t, commitTime);
    fields = setField(fields, t.path, result);
    transformResults.push(result);
  }
  return {
    document: { fields, createTime: stored?.createTime ?? commitTime, updateTime: commitTime },
    transformResults,
  };
}

/** Throws the Firestore error of a precondition that `stored` (undefined when absent) fails. */
export function checkPrecondition(stored: StoredDocument | undefined, write: Write): void {
  const p = write.precondition;
  if (!p) return;
  const name = documentName(write.key);
  if ("exists" in p) {
    if (p.exists && !stored) throw new FirestoreError("NOT_FOUND", `No document to update: ${name}`);
    if (!p.exists && stored) throw new FirestoreError("ALREADY_EXISTS", `Document already exists: ${name}`);
  } else if (!stored || stored.updateTime !== p.updateTime) {
    throw new FirestoreError("FAILED_PRECONDITION", `The document ${name} does not have the required update time ${p.updateTime}`);
  }
}

function asNumber(v: Value | undefined): number | bigint | undefined {
  if (!v) return undefined;
  if ("integerValue" in v) return BigInt(v.integerValue);
  if ("doubleValue" in v) return doubleToNumber(v.doubleValue);
  return undefined;
}

const INT64_MIN = -(2n ** 63n);
const INT64_MAX = 2n ** 63n - 1n;

function applyTransform(current: Value | undefined, t: Transform, commitTime: string): Value {
  switch (t.kind) {
    case "serverTime":
      return { timestampValue: commitTime };
    case "increment": {
      const a = asNumber(current);
      const b = asNumber(t.operand)!;
      if (a === undefined) return t.operand;
      if (typeof a === "bigint" && typeof b === "bigint") {
        // Firestore saturates integer overflow instead of wrapping.
        const sum = a + b;
        return { integerValue: (sum > INT64_MAX ? INT64_MAX : sum < INT64_MIN ? INT64_MIN : sum).toString() };
      }
      return normalizeValue({ doubleValue: Number(a) + Number(b) }, "increment");
    }
    case "maximum":
    case "minimum": {
      const a = asNumber(current);
      if (a === undefined) return t.operand;
      const b = asNumber(t.operand)!;
      const operandWins = t.kind === "maximum" ? Number(b) > Number(a) : Number(b) < Number(a);
      return operandWins ? t.operand : current!;
    }
    case "appendMissing": {
      const values = current && "arrayValue" in current ? [...(current.arrayValue.values ?? [])] : [];
      for (const e of t.elements) if (!values.some((v) => valuesEqual(v, e))) values.push(e);
      return { arrayValue: { values } };
    }
    case "removeAll": {
      const values = current && "arrayValue" in current ? (current.arrayValue.values ?? []) : [];
      return { arrayValue: { values: values.filter((v) => !t.elements.some((e) => valuesEqual(v, e))) } };
    }
  }
}

// Resource names (projects/{p}/databases/{d}/documents/…) and field paths
// (a.b.`c:d`), the two kinds of path a Firestore request carries.

import { invalidArgument } from "./errors.ts";

export interface DatabaseId {
  project: string;
  database: string;
}

export interface DocumentKey extends DatabaseId {
  /** Alternating collection ids and document ids; always an even number of segments. */
  segments: string[];
}

export function databaseRoot(db: DatabaseId): string {
  return `projects/${db.project}/databases/${db.database}/documents`;
}

export function documentName(key: DocumentKey): string {
  return `${databaseRoot(key)}/${key.segments.join("/")}`;
}

/** Checks one collection or document id. */
export function checkSegment(segment: string, where: string): void {
  if (segment === "") throw invalidArgument(`${where}: a path cannot contain an empty segment`);
  if (segment === "." || segment === "..") throw invalidArgument(`${where}: "${segment}" is not a valid id`);
  if (/^__.*__$/.test(segment)) throw invalidArgument(`${where}: ids of the form __…__ are reserved ("${segment}")`);
  if (Buffer.byteLength(segment) > 1500) throw invalidArgument(`${where}: an id may be at most 1500 bytes long`);
}

/** Splits a full resource name into its database and the segments after "documents". */
export function parseResourceName(name: unknown, where: string): DocumentKey {
  if (typeof name !== "string") throw invalidArgument(`${where}: a document name must be a string`);
  const parts = name.split("/");
  if (parts.length < 5 || parts[0] !== "projects" || parts[2] !== "databases" || parts[4] !== "documents")
    throw invalidArgument(`${where}: "${name}" is not of the form projects/{project}/databases/{database}/documents/…`);
  const segments = parts.slice(5);
  segments.forEach((s) => checkSegment(s, where));
  return { project: parts[1], database: parts[3], segments };
}

export function parseDocumentName(name: unknown, where: string): DocumentKey {
  const key = parseResourceName(name, where);
  if (key.segments.length === 0 || key.segments.length % 2 !== 0)
    throw invalidArgument(`${where}: "${String(name)}" names a collection, not a document`);
  return key;
}

export function sameDatabase(a: DatabaseId, b: DatabaseId): boolean {
  return a.project === b.project && a.database === b.database;
}

// ---- field paths ----

const SIMPLE_SEGMENT = /^[A-Za-z_][A-Za-z0-9_]*$/;

/** Parses a field path such as a.b or step_completions.`l1:s1` into its segments. */
export function parseFieldPath(text: unknown, where = "field path"): string[] {
  if (typeof text !== "string" || text === "") throw invalidArgument(`${where}: a field path must be a non-empty string`);
  if (text === "__name__") return ["__name__"];
  const segments: string[] = [];
  let i = 0;
  while (i <= text.length) {
    let segment = "";
    if (text[i] === "`") {
      i++;
      let closed = false;
      while (i < text.length) {
        const c = text[i];
        if (c === "\\") {
          if (i + 1 >= text.length) break;
          segment += text[i + 1];
          i += 2;
        } else if (c === "`") {
          closed = true;
          i++;
          break;
        } else {
          segment += c;
          i++;
        }
      }
      if (!closed) throw invalidArgument(`${where}: unterminated back-quote in "${text}"`);
      if (segment === "") throw invalidArgument(`${where}: empty quoted segment in "${text}"`);
    } else {
      const end = text.indexOf(".", i);
      segment = text.slice(i, end === -1 ? text.length : end);
      if (!SIMPLE_SEGMENT.test(segment))
        throw invalidArgument(`${where}: "${segment}" in "${text}" must be back-quoted (only letters, digits and _ may appear unquoted)`);
      i += segment.length;
    }
    segments.push(segment);
    if (i === text.length) break;
    if (text[i] !== ".") throw invalidArgument(`${where}: expected "." after a segment in "${text}"`);
    i++;
    if (i === text.length) throw invalidArgument(`${where}: "${text}" ends with "."`);
  }
  return segments;
}

export function formatFieldPath(segments: string[]): string {
  return segments.map((s) => (SIMPLE_SEGMENT.test(s) ? s : "`" + s.replace(/[\\`]/g, (c) => "\\" + c) + "`")).join(".");
}

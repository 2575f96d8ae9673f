// Decides requests by the Firestore security rules: which match blocks apply to a
// document (or to every document a query could return), and whether one of their
// allow statements grants the request's method.
//
// A read of one document is judged with that document as `resource`. A query is
// judged once for all the documents it could return: a match block counts only when
// its path covers every one of them, and a condition must hold whatever the documents
// hold beyond the query's equality filters, as in the real service.

import { checkRules } from "./check.ts";
import { evaluate, QueryDocument, type Value } from "./evaluate.ts";
import { type Allow, type Method, type PatternSegment, parseRules, type RulesFile, type RulesFunction, RulesSyntaxError } from "./syntax.ts";
import { fromJson, RMap, RPath, RTimestamp, RulesError, type RValue, UNKNOWN, type Unknown } from "./values.ts";

/** request.auth: null when signed out. */
export type RulesAuth = { uid: string; token: Record<string, unknown> } | null;

/** A document as the rules see it (`resource`): its fields, id and full name. */
export interface RulesDocument {
  data: RMap;
  /** Path below /databases/{db}/documents. */
  path: string[];
}

export type RulesRequest = { auth: RulesAuth; time: RTimestamp; database: string } & (
  | { method: "get"; path: string[]; resource: RulesDocument | null }
  | { method: "list"; parent: string[]; collectionId: string; allDescendants: boolean; fixed: Map<string, RValue>; limit: number | null; offset: number }
  | { method: "create" | "update" | "delete"; path: string[]; resource: RulesDocument | null; after: RulesDocument | null }
);

/** Reads documents for get() and exists() (after: the state once the request's writes apply). */
export type DocumentReader = (path: string[], after: boolean) => RulesDocument | null;

interface Block {
  pattern: PatternSegment[];
  allows: Allow[];
  functions: Map<string, RulesFunction>;
}

type ShapeSegment = { literal: string } | { unknown: true } | { anyDepth: true };

export class RulesLoadError extends Error {}

export class FirestoreRules {
  private readonly blocks: Block[] = [];

  private constructor(private readonly file: RulesFile) {
    const flatten = (matches: RulesFile["matches"], prefix: PatternSegment[], functions: Map<string, RulesFunction>) => {
      for (const m of matches) {
        const visible = new Map(functions);
        for (const fn of m.functions) visible.set(fn.name, fn);
        const pattern = [...prefix, ...m.pattern];
        this.blocks.push({ pattern, allows: m.allows, functions: visible });
        flatten(m.matches, pattern, visible);
      }
    };
    flatten(file.matches, [], new Map(file.functions.map((f) => [f.name, f])));
  }

  /** Parses and checks rules text; throws RulesLoadError naming `source`, the line and the problem. */
  static parse(text: string, source = "firestore.rules"): FirestoreRules {
    try {
      const file = parseRules(text);
      checkRules(file);
      return new FirestoreRules(file);
    } catch (err) {
      if (err instanceof RulesSyntaxError) throw new RulesLoadError(`${source}:${err.line}: ${err.problem}`);
      throw err;
    }
  }

  /** Everyone may read and write everything: a service started without rules. */
  static open(): FirestoreRules {
    return FirestoreRules.parse("rules_version = '2';\nservice cloud.firestore {\n  match /{document=**} {\n    allow read, write;\n  }\n}\n");
  }

  authorize(request: RulesRequest, read: DocumentReader): boolean {
    const root = ["databases", request.database, "documents"];
    const shape: ShapeSegment[] =
      request.method === "list"
        ? [
            ...[...root, ...request.parent].map((literal) => ({ literal })),
            ...(request.allDescendants ? [{ anyDepth: true as const }] : []),
            { literal: request.collectionId },
            { unknown: true },
          ]
        : [...root, ...request.path].map((literal) => ({ literal }));
    const granted = request.method === "get" || request.method === "list" ? ["read", request.method] : ["write", request.method];
    const vars = new Map<string, Value>([
      ["request", requestValue(request, root)],
      ["resource", resourceValue(request)],
    ]);
    for (const block of this.blocks) {
      const bindings = cover(block.pattern, shape, this.file.version);
      if (!bindings) continue;
      for (const allow of block.allows) {
        if (!allow.methods.some((m: Method) => granted.includes(m))) continue;
        if (allow.condition === null) return true;
        const ctx = {
          vars: new Map([...vars, ...bindings]),
          functions: block.functions,
          depth: 0,
          readDocument: (path: RPath, after: boolean) => readByRules(path, after, request.database, read),
        };
        if (holds(() => evaluate(allow.condition!, ctx))) return true;
      }
    }
    return false;
  }
}

/** A condition grants only when it is certainly true; errors and undecided values grant nothing. */
function holds(run: () => Value): boolean {
  try {
    return run() === true;
  } catch (err) {
    if (err instanceof RulesError) return false;
    throw err;
  }
}

function readByRules(path: RPath, after: boolean, database: string, read: DocumentReader): RMap | null {
  const [databases, db, documents, ...below] = path.segments;
  if (databases !== "databases" || documents !== "documents" || db !== database) throw new RulesError(`${path} is not a document of this database`);
  if (below.length === 0 || below.length % 2 !== 0) throw new RulesError(`${path} does not name a document`);
  const doc = read(below, after);
  return doc === null ? null : resourceMap(doc, database);
}

function resourceMap(doc: RulesDocument, database: string): RMap {
  return RMap.of({
    data: doc.data,
    id: doc.path[doc.path.length - 1],
    __name__: new RPath(["databases", database, "documents", ...doc.path]),
  });
}

function requestValue(request: RulesRequest, root: string[]): RMap {
  const auth = request.auth === null ? null : RMap.of({ uid: request.auth.uid, token: fromJson(request.auth.token) });
  const fields: Record<string, RValue> = { auth, time: request.time, method: request.method };
  if (request.method === "list") {
    fields.path = new RPath([...root, ...request.parent, request.collectionId]);
    fields.query = RMap.of({ limit: request.limit === null ? null : BigInt(request.limit), offset: BigInt(request.offset), orderBy: null });
  } else {
    fields.path = new RPath([...root, ...request.path]);
  }
  if (request.method === "create" || request.method === "update") fields.resource = request.after ? resourceMap(request.after, request.database) : null;
  return RMap.of(fields);
}

function resourceValue(request: RulesRequest): Value {
  if (request.method === "list") return new QueryDocument(request.fixed);
  return request.resource === null ? null : resourceMap(request.resource, request.database);
}

/**
 * The wildcard values when `pattern` matches every path of `shape`, or null when it
 * may miss some. A {name=**} wildcard matches any number of segments (rules_version
 * '2'; at least one with '1').
 */
export function cover(pattern: PatternSegment[], shape: ShapeSegment[], version: 1 | 2): Map<string, Value> | null {
  const bindings = new Map<string, Value>();
  const pairwise = (p: PatternSegment[], s: ShapeSegment[]): boolean =>
    p.every((seg, i) => {
      const part = s[i];
      if ("anyDepth" in part) return false;
      if ("literal" in seg) return "literal" in part && part.literal === seg.literal;
      bindings.set("single" in seg ? seg.single : seg.recursive, "literal" in part ? part.literal : UNKNOWN);
      return true;
    });
  const rec = pattern.findIndex((p) => "recursive" in p);
  if (rec === -1) {
    if (pattern.length !== shape.length || shape.some((s) => "anyDepth" in s)) return null;
    return pairwise(pattern, shape) ? bindings : null;
  }
  const head = pattern.slice(0, rec);
  const tail = pattern.slice(rec + 1);
  if (shape.length < head.length + tail.length) return null;
  const middle = shape.slice(head.length, shape.length - tail.length);
  if (!pairwise(head, shape.slice(0, head.length)) || !pairwise(tail, shape.slice(shape.length - tail.length))) return null;
  const fixedLength = middle.filter((s) => !("anyDepth" in s)).length;
  if (version === 1 && fixedLength === 0) return null;
  const segments = middle.map((s) => ("literal" in s ? s.literal : null));
  const name = (pattern[rec] as { recursive: string }).recursive;
  bindings.set(name, segments.every((s): s is string => s !== null) ? new RPath(segments) : (UNKNOWN as Unknown));
  return bindings;
}

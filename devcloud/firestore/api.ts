// The REST endpoints of the local Firestore, independent of HTTP plumbing:
// a request (method, path, parsed body) goes in, a status and body come out.

import { Access, type Caller } from "./access.ts";
import { FirestoreError, invalidArgument, unimplemented } from "./errors.ts";
import { parseWrite } from "./mutation.ts";
import { type DatabaseId, checkSegment, databaseRoot, documentName, parseDocumentName, parseFieldPath, sameDatabase } from "./paths.ts";
import { parseQuery } from "./query.ts";
import { FirestoreRules, RulesLoadError } from "./rules/engine.ts";
import { firestoreToSeedFields, parseSeed } from "./seed.ts";
import type { FirestoreStore } from "./store.ts";

export interface ApiRequest {
  method: string;
  /** The URL path, still percent-encoded. */
  path: string;
  body: unknown;
  /** The Authorization header: "Bearer owner" (the server), "Bearer <ID token>", or none (signed out). */
  authorization?: string | null;
}

export interface ApiResponse {
  status: number;
  body: unknown;
}

const DEFAULT_DATABASE = "(default)";

function isObject(x: unknown): x is Record<string, unknown> {
  return typeof x === "object" && x !== null && !Array.isArray(x);
}

function ok(body: unknown): ApiResponse {
  return { status: 200, body };
}

function decodeSegment(raw: string): string {
  try {
    return decodeURIComponent(raw);
  } catch {
    throw invalidArgument(`"${raw}" is not a valid percent-encoded path segment`);
  }
}

/** Splits "…/documents/a/b:runQuery" into its decoded segments and the method after the last ":". */
function splitMethod(path: string): { segments: string[]; method: string | null } {
  const raw = path.split("/").slice(1);
  const last = raw[raw.length - 1] ?? "";
  const colon = last.lastIndexOf(":");
  const method = colon === -1 ? null : last.slice(colon + 1);
  if (colon !== -1) raw[raw.length - 1] = last.slice(0, colon);
  return { segments: raw.map(decodeSegment), method };
}

export interface ApiOptions {
  /** When set, requests for any other project are refused, which catches a misconfigured client early. */
  projectId?: string;
  /** The security rules; without them everyone may read and write everything. */
  rules?: FirestoreRules;
}

export class FirestoreApi {
  private readonly projectId?: string;
  readonly access: Access;

  constructor(
    private readonly store: FirestoreStore,
    options: ApiOptions = {},
  ) {
    this.projectId = options.projectId;
    this.access = new Access(store, options.rules);
  }

  handle(req: ApiRequest): ApiResponse {
    try {
      return this.route(req);
    } catch (err) {
      if (err instanceof FirestoreError) return { status: err.httpStatus, body: err.toBody() };
      const message = err instanceof Error ? err.message : String(err);
      return { status: 500, body: new FirestoreError("INTERNAL", `Internal error: ${message}`).toBody() };
    }
  }

  private checkProject(project: string): void {
    if (this.projectId && project !== this.projectId)
      throw new FirestoreError("NOT_FOUND", `This local Firestore serves project "${this.projectId}" only, not "${project}"`);
  }

  private route(req: ApiRequest): ApiResponse {
    if (req.path === "/" || req.path === "") return ok("Ok");
    const { segments, method } = splitMethod(req.path);
    if (segments[0] === "google.firestore.v1.Firestore")
      throw unimplemented("Streaming (WebChannel) access is not supported by this local Firestore; use firebase/firestore/lite");

    // /v1/projects/{p}/databases/{d}/documents[/…][:method]
    if (segments[0] === "v1" && segments[1] === "projects" && segments[3] === "databases" && segments[5] === "documents") {
      const db: DatabaseId = { project: segments[2], database: segments[4] };
      this.checkProject(db.project);
      const below = segments.slice(6);
      below.forEach((s) => checkSegment(s, "request path"));
      const caller = this.access.callerOf(req.authorization, db.project);
      if (method === null) {
        if (req.method !== "GET") throw methodNotAllowed(req.method, "GET");
        return this.read(caller, db, below);
      }
      if (req.method !== "POST") throw methodNotAllowed(req.method, "POST");
      if (below.length % 2 !== 0) throw invalidArgument(`the parent of :${method} must be the database root or a document`);
      return this.rpc(caller, db, below, method, req.body);
    }

    // /emulator/v1/projects/{p}/databases/{d}/documents  and  /emulator/v1/projects/{p}:load|:export|:securityRules
    if (segments[0] === "emulator" && segments[1] === "v1" && segments[2] === "projects" && segments.length >= 4) {
      const db: DatabaseId = { project: segments[3], database: segments[5] ?? DEFAULT_DATABASE };
      this.checkProject(db.project);
      if (method === null && segments[4] === "databases" && segments[6] === "documents" && segments.length === 7) {
        if (req.method !== "DELETE") throw methodNotAllowed(req.method, "DELETE");
        this.store.clear(db);
        return ok({});
      }
      if (segments.length === 4 && method === "load") {
        if (req.method !== "POST") throw methodNotAllowed(req.method, "POST");
        return ok({ loaded: this.store.load(db, parseSeed(req.body, db)) });
      }
      if (segments.length === 4 && method === "export") {
        if (req.method !== "GET") throw methodNotAllowed(req.method, "GET");
        const documents = Object.fromEntries(this.store.list(db).map((d) => [d.segments.join("/"), firestoreToSeedFields(d.fields, db)]));
        return ok({ documents });
      }
      if (segments.length === 4 && method === "securityRules") {
        if (req.method !== "PUT") throw methodNotAllowed(req.method, "PUT");
        this.access.rules = parseRulesBody(req.body);
        return ok({});
      }
    }
    throw new FirestoreError("NOT_FOUND", `No such endpoint: ${req.method} ${req.path}`);
  }

  /** GET of a document, or of a collection (its documents in name order). */
  private read(caller: Caller, db: DatabaseId, below: string[]): ApiResponse {
    if (below.length === 0) throw invalidArgument("name a document or a collection below /documents");
    if (below.length % 2 === 0) {
      this.access.checkGet(caller, db, below);
      const doc = this.store.get({ ...db, segments: below });
      if (!doc) throw new FirestoreError("NOT_FOUND", `Document "${databaseRoot(db)}/${below.join("/")}" not found.`);
      return ok(doc);
    }
    const query = parseQuery({ from: [{ collectionId: below[below.length - 1] }] });
    this.access.checkQuery(caller, db, below.slice(0, -1), query);
    return ok({ documents: this.store.query(db, below.slice(0, -1), query) });
  }

  private rpc(caller: Caller, db: DatabaseId, parent: string[], method: string, body: unknown): ApiResponse {
    if (!isObject(body)) throw invalidArgument(`the body of :${method} must be a JSON object`);
    for (const key of ["transaction", "newTransaction", "readTime"])
      if (key in body) throw unimplemented(`"${key}" is not supported by this local Firestore (no transactions or reads at a past time)`);
    switch (method) {
      case "batchGet":
        if (parent.length !== 0) throw invalidArgument(":batchGet is called on the database root");
        return this.batchGet(caller, db, body);
      case "runQuery":
        return this.runQuery(caller, db, parent, body);
      case "commit":
        if (parent.length !== 0) throw invalidArgument(":commit is called on the database root");
        return this.commit(caller, db, body);
      case "runAggregationQuery":
      case "beginTransaction":
      case "rollback":
      case "listCollectionIds":
      case "partitionQuery":
      case "batchWrite":
      case "executePipeline":
        throw unimplemented(`:${method} is not supported by this local Firestore`);
      default:
        throw new FirestoreError("NOT_FOUND", `Unknown method :${method}`);
    }
  }

  private batchGet(caller: Caller, db: DatabaseId, body: Record<string, unknown>): ApiResponse {
    if (!Array.isArray(body.documents)) throw invalidArgument('batchGet needs "documents": a list of document names');
    const mask = readMask(body.mask);
    const keys = body.documents.map((name, i) => {
      const key = parseDocumentName(name, `documents[${i}]`);
      if (!sameDatabase(key, db)) throw invalidArgument(`documents[${i}] is not in ${databaseRoot(db)}`);
      return key;
    });
    // One refused document refuses the whole request.
    for (const key of keys) this.access.checkGet(caller, db, key.segments);
    const readTime = this.store.readTime();
    return ok(
      keys.map((key) => {
        const found = this.store.get(key, mask);
        return found ? { found, readTime } : { missing: documentName(key), readTime };
      }),
    );
  }

  private runQuery(caller: Caller, db: DatabaseId, parent: string[], body: Record<string, unknown>): ApiResponse {
    const query = parseQuery(body.structuredQuery);
    this.access.checkQuery(caller, db, parent, query);
    const readTime = this.store.readTime();
    const documents = this.store.query(db, parent, query);
    // An empty result still carries one entry with the read time, as Firestore's does.
    return ok(documents.length === 0 ? [{ readTime }] : documents.map((document) => ({ document, readTime })));
  }

  private commit(caller: Caller, db: DatabaseId, body: Record<string, unknown>): ApiResponse {
    const writes = body.writes ?? [];
    if (!Array.isArray(writes)) throw invalidArgument('commit needs "writes": a list');
    return ok(this.store.commit(db, writes.map((w, i) => parseWrite(w, i, db)), this.access.commitCheck(caller, db)));
  }
}

function readMask(raw: unknown): string[][] | null {
  if (raw === undefined) return null;
  const paths = isObject(raw) ? (raw.fieldPaths ?? []) : null;
  if (!Array.isArray(paths)) throw invalidArgument("mask.fieldPaths must be a list");
  return paths.map((p, i) => parseFieldPath(p, `mask.fieldPaths[${i}]`));
}

function methodNotAllowed(method: string, allowed: string): FirestoreError {
  return invalidArgument(`${method} is not allowed here; use ${allowed}`);
}

/** The rules of a `:securityRules` request, `{"rules": {"files": [{"content": "…"}]}}` as the official emulator takes them. */
function parseRulesBody(body: unknown): FirestoreRules {
  const files = isObject(body) && isObject(body.rules) ? body.rules.files : undefined;
  const file = Array.isArray(files) && files.length === 1 && isObject(files[0]) ? files[0] : undefined;
  if (typeof file?.content !== "string") throw invalidArgument('the body must be {"rules": {"files": [{"content": "<rules text>"}]}} with one file');
  const source = typeof file.name === "string" && file.name !== "" ? file.name : "firestore.rules";
  try {
    return FirestoreRules.parse(file.content, source);
  } catch (err) {
    if (err instanceof RulesLoadError) throw invalidArgument(err.message);
    throw err;
  }
}

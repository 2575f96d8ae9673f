// Who is calling the Firestore service and what the security rules let them do: the
// caller comes from the request's bearer credential ("owner" is the server, which no
// rule binds; an ID token is a signed-in client; none is a signed-out client), and each
// read, query and commit is put to the rules before it runs.

import { verifyCredential } from "../credentials.ts";
import { FirestoreError, permissionDenied } from "./errors.ts";
import type { Write } from "./mutation.ts";
import type { DatabaseId } from "./paths.ts";
import type { Filter, Query } from "./query.ts";
import { FirestoreRules, type RulesAuth, type RulesDocument, type RulesRequest } from "./rules/engine.ts";
import { fromFields, fromFirestore, RTimestamp, type RValue } from "./rules/values.ts";
import type { CommitPlan, FirestoreStore } from "./store.ts";
import { parseTimestampJson } from "./values.ts";

export type Caller = { server: true } | { server: false; auth: RulesAuth };

export class Access {
  constructor(
    private readonly store: FirestoreStore,
    /** Replaceable as a whole; without rules everyone may do everything. */
    public rules: FirestoreRules = FirestoreRules.open(),
  ) {}

  /** The caller named by an Authorization header's bearer credential. */
  callerOf(authorization: string | null | undefined, projectId: string): Caller {
    const credential = authorization?.startsWith("Bearer ") ? authorization.slice(7).trim() : null;
    if (!credential) return { server: false, auth: null };
    const result = verifyCredential(credential, projectId, Date.now());
    if (!result.ok) throw new FirestoreError("UNAUTHENTICATED", result.reason);
    if (result.auth.admin) return { server: true };
    return { server: false, auth: { uid: result.auth.uid!, token: result.auth.claims } };
  }

  /** Reading one document (present or not). */
  checkGet(caller: Caller, db: DatabaseId, segments: string[]): void {
    if (caller.server) return;
    this.check(caller, db, { method: "get", path: segments, resource: this.stored(db, segments) });
  }

  /** A query: allowed only when the rules allow every document it could return. */
  checkQuery(caller: Caller, db: DatabaseId, parent: string[], query: Query): void {
    if (caller.server) return;
    this.check(caller, db, {
      method: "list",
      parent,
      collectionId: query.collectionId,
      allDescendants: query.allDescendants,
      fixed: fixedFields(query.filter),
      limit: query.limit,
      offset: query.offset,
    });
  }

  /** The check a commit runs once it is worked out: every write must be allowed. */
  commitCheck(caller: Caller, db: DatabaseId): ((plan: CommitPlan) => void) | undefined {
    if (caller.server) return undefined;
    return (plan) => {
      const time = timestampOf(plan.commitTime);
      const after = (segments: string[]) => asDocument(segments, plan.after(segments));
      for (const { write, before, after: next } of plan.steps) {
        const segments = write.key.segments;
        const request: RulesRequest = {
          auth: caller.auth,
          time,
          database: db.database,
          method: methodOf(write, before !== undefined),
          path: segments,
          resource: asDocument(segments, before),
          after: asDocument(segments, next),
        };
        if (!this.rules.authorize(request, (path, afterCommit) => (afterCommit ? after(path) : this.stored(db, path)))) throw permissionDenied();
      }
    };
  }

  private check(caller: { auth: RulesAuth }, db: DatabaseId, request: DistributiveOmit<RulesRequest, "auth" | "time" | "database">): void {
    const full = { ...request, auth: caller.auth, time: timestampOf(this.store.readTime()), database: db.database } as RulesRequest;
    if (!this.rules.authorize(full, (path) => this.stored(db, path))) throw permissionDenied();
  }

  private stored(db: DatabaseId, segments: string[]): RulesDocument | null {
    const doc = this.store.get({ ...db, segments });
    return doc ? { path: segments, data: fromFields(doc.fields) } : null;
  }
}

type DistributiveOmit<T, K extends PropertyKey> = T extends unknown ? Omit<T, K> : never;

function methodOf(write: Write, exists: boolean): "create" | "update" | "delete" {
  if (write.kind === "delete") return "delete";
  return exists ? "update" : "create";
}

function asDocument(segments: string[], doc: { fields: Parameters<typeof fromFields>[0] } | undefined | null): RulesDocument | null {
  return doc ? { path: segments, data: fromFields(doc.fields) } : null;
}

function timestampOf(text: string): RTimestamp {
  const t = parseTimestampJson(text, "time");
  return new RTimestamp(BigInt(t.seconds) * 1_000_000n + BigInt(Math.floor(t.nanos / 1000)));
}

/** Field values every result of the query has: its equality filters joined by AND. */
function fixedFields(filter: Filter | null): Map<string, RValue> {
  const fixed = new Map<string, RValue>();
  const visit = (f: Filter | null) => {
    if (!f) return;
    if (f.kind === "composite") {
      if (f.op === "AND") f.filters.forEach(visit);
    } else if (f.kind === "field" && f.op === "EQUAL" && !(f.path.length === 1 && f.path[0] === "__name__")) {
      fixed.set(f.path.join("."), fromFirestore(f.value));
    }
  };
  visit(filter);
  return fixed;
}

// The documents of every database this service holds, in memory, and the
// three operations the SDK performs on them: read by name, query, commit.

import { projectFields } from "./fields.ts";
import { applyChanges, checkPrecondition, type StoredDocument, type Write } from "./mutation.ts";
import { type DatabaseId, type DocumentKey, documentName } from "./paths.ts";
import { compareDocumentPaths, type Query, type QueryDocument, runQuery } from "./query.ts";
import { type Fields, formatTimestamp, timestampFromMicros, type Value } from "./values.ts";

/** A document as the REST API returns it. */
export interface DocumentJson {
  name: string;
  fields: Fields;
  createTime: string;
  updateTime: string;
}

/** A commit worked out but not yet applied, for the security rules to judge. */
export interface CommitPlan {
  commitTime: string;
  /** Each write with the document before it and what it becomes (undefined: absent). */
  steps: { write: Write; before: StoredDocument | undefined; after: StoredDocument | undefined }[];
  /** A document as it will be once the whole commit applies. */
  after(segments: string[]): StoredDocument | undefined;
}

export interface CommitResult {
  commitTime: string;
  writeResults: { updateTime?: string; transformResults?: Value[] }[];
}

function dbKey(db: DatabaseId): string {
  return `${db.project}/${db.database}`;
}

export class FirestoreStore {
  private readonly databases = new Map<string, Map<string, StoredDocument>>();
  private lastMicros = 0;

  /** A commit time later than every earlier one, so update times always move forward. */
  private nextTime(): string {
    this.lastMicros = Math.max(Date.now() * 1000, this.lastMicros + 1);
    return formatTimestamp(timestampFromMicros(this.lastMicros));
  }

  private docs(db: DatabaseId): Map<string, StoredDocument> {
    let docs = this.databases.get(dbKey(db));
    if (!docs) this.databases.set(dbKey(db), (docs = new Map()));
    return docs;
  }

  private toJson(key: DocumentKey, doc: StoredDocument, mask: string[][] | null = null): DocumentJson {
    return {
      name: documentName(key),
      fields: mask ? projectFields(doc.fields, mask) : doc.fields,
      createTime: doc.createTime,
      updateTime: doc.updateTime,
    };
  }

  get(key: DocumentKey, mask: string[][] | null = null): DocumentJson | null {
    const doc = this.docs(key).get(key.segments.join("/"));
    return doc ? this.toJson(key, doc, mask) : null;
  }

  readTime(): string {
    return formatTimestamp(timestampFromMicros(Date.now() * 1000));
  }

  query(db: DatabaseId, parent: string[], query: Query): DocumentJson[] {
    const all: QueryDocument[] = [];
    for (const [path, document] of this.docs(db)) all.push({ segments: path.split("/"), document });
    const nameOf = (segments: string[]) => documentName({ ...db, segments });
    return runQuery(query, parent, all, nameOf).map((d) => this.toJson({ ...db, segments: d.segments }, d.document));
  }

  /**
   * Applies all writes or none: any failing write leaves the store as it was.
   * `authorize` sees the whole commit before anything is checked or applied and may
   * refuse it by throwing; preconditions are checked after it.
   */
  commit(db: DatabaseId, writes: Write[], authorize?: (plan: CommitPlan) => void): CommitResult {
    const docs = this.docs(db);
    const commitTime = this.nextTime();
    const staged = new Map<string, StoredDocument | undefined>();
    const writeResults: CommitResult["writeResults"] = [];
    const steps: CommitPlan["steps"] = [];
    let failedPrecondition: unknown = null;
    for (const write of writes) {
      const path = write.key.segments.join("/");
      const current = staged.has(path) ? staged.get(path) : docs.get(path);
      try {
        checkPrecondition(current, write);
      } catch (err) {
        failedPrecondition ??= err;
      }
      const { document, transformResults } = applyChanges(current, write, commitTime);
      staged.set(path, document);
      steps.push({ write, before: current, after: document });
      writeResults.push(write.kind === "delete" ? {} : { updateTime: commitTime, transformResults });
    }
    authorize?.({
      commitTime,
      steps,
      after: (segments) => {
        const path = segments.join("/");
        return staged.has(path) ? staged.get(path) : docs.get(path);
      },
    });
    if (failedPrecondition !== null) throw failedPrecondition;
    for (const [path, document] of staged) {
      if (document) docs.set(path, document);
      else docs.delete(path);
    }
    return { commitTime, writeResults };
  }

  /** Replaces (or creates) each listed document, as an import does. */
  load(db: DatabaseId, documents: { segments: string[]; fields: Fields }[]): number {
    const docs = this.docs(db);
    const time = this.nextTime();
    for (const { segments, fields } of documents) {
      const path = segments.join("/");
      docs.set(path, { fields, createTime: docs.get(path)?.createTime ?? time, updateTime: time });
    }
    return documents.length;
  }

  /** Every document of a database, in name order, for exports and tools. */
  list(db: DatabaseId): { segments: string[]; fields: Fields }[] {
    return [...this.docs(db)]
      .map(([path, d]) => ({ segments: path.split("/"), fields: d.fields }))
      .sort((a, b) => compareDocumentPaths(a.segments, b.segments));
  }

  clear(db: DatabaseId): void {
    this.databases.delete(dbKey(db));
  }
}


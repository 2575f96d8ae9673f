// The local cloud's stand-in for the deployed function syncCourseAccess: whenever the
// roster (`enrollments` in the Realtime Database) changes, whoever wrote it, the copies
// the security rules read (`course_access/{emailKey}` in both databases) are rewritten
// from it with the same code. firebase-tools' Functions emulator only hears changes of
// its own database emulator, which does not run here.

import { COURSE_ACCESS_PATH, courseAccessRecord, ENROLLMENTS_PATH } from "../cloud/functions/src/enrollment.js";
import type { FirestoreStore } from "./firestore/store.ts";
import type { Fields } from "./firestore/values.ts";
import type { Database } from "./rtdb/database.ts";
import { contains } from "./rtdb/path.ts";
import { getAt, type Json, type JsonObject } from "./rtdb/tree.ts";

export interface SyncTargets {
  database: Database;
  firestore: FirestoreStore;
  projectId: string;
}

export function syncCourseAccess({ database, firestore, projectId }: SyncTargets): void {
  const db = { project: projectId, database: "(default)" };
  const rosterPath = [ENROLLMENTS_PATH];

  const syncKey = (key: string) => {
    const record = courseAccessRecord(database.get([ENROLLMENTS_PATH, key]));
    database.set([COURSE_ACCESS_PATH, key], record);
    const docKey = { ...db, segments: [COURSE_ACCESS_PATH, key] };
    firestore.commit(db, [
      record === null
        ? { kind: "delete", key: docKey, precondition: null }
        : { kind: "update", key: docKey, fields: firestoreFields(record), mask: null, transforms: [], precondition: null },
    ]);
  };

  database.observe((change, before, after) => {
    const written = change.kind === "set" ? [change.path] : change.children.map((child) => [...change.path, ...child]);
    const keys = new Set<string>();
    for (const path of written) {
      if (contains(path, rosterPath)) {
        // The roster was written as a whole: every entry it had or has is synced again.
        for (const key of [...Object.keys(objectAt(getAt(before, rosterPath))), ...Object.keys(objectAt(getAt(after, rosterPath)))]) keys.add(key);
      } else if (contains(rosterPath, path)) {
        keys.add(path[1]);
      }
    }
    for (const key of keys) syncKey(key);
  });
}

function objectAt(value: Json): JsonObject {
  return value !== null && typeof value === "object" ? value : {};
}

function firestoreFields(record: { fullAccess: boolean; courses: Record<string, boolean> }): Fields {
  const courses: Fields = {};
  for (const id of Object.keys(record.courses)) courses[id] = { booleanValue: true };
  return { fullAccess: { booleanValue: record.fullAccess }, courses: { mapValue: { fields: courses } } };
}

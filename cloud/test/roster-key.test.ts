// Both rule sets find a student's copy of the roster under the key the functions use:
// the rules compute it from the signed-in address with their own string methods, so every
// character the key encoding treats specially is tried here, offline.

import { readFileSync } from "node:fs";

import { describe, expect, it } from "vitest";

import { FirestoreRules } from "../../devcloud/firestore/rules/engine.ts";
import { fromJson, type RMap, RTimestamp } from "../../devcloud/firestore/rules/values.ts";
import { client, DatabaseRules } from "../../devcloud/rtdb/rules.ts";
import type { Json } from "../../devcloud/rtdb/tree.ts";
import { COURSE_ACCESS_PATH, courseAccessRecord, enrollmentKey } from "../functions/src/enrollment.js";

const databaseRules = DatabaseRules.parse(readFileSync(new URL("../database.rules.json", import.meta.url), "utf8"));
const firestoreRules = FirestoreRules.parse(readFileSync(new URL("../firestore.rules", import.meta.url), "utf8"));

const ADDRESSES = ["Student@Example.COM", "first.last@mail.example.org", "a,b@example.com", "100%@example.com", "we#ird$[x]/y@example.com", "a%2Cb@example.com"];

function opens(rosterEmail: string, signedInAs: string, courseId: string, verified = true): { database: boolean; firestore: boolean } {
  const record = courseAccessRecord({ courseIds: [courseId] });
  const key = enrollmentKey(rosterEmail);
  const token = { email: signedInAs, email_verified: verified };
  const database = databaseRules.canRead({ [COURSE_ACCESS_PATH]: { [key]: record } } as unknown as Json, ["sessions", courseId], client({ uid: "u1", provider: "custom", token }));
  const firestore = firestoreRules.authorize(
    { auth: { uid: "u1", token }, time: new RTimestamp(0n), database: "(default)", method: "get", path: ["courses", courseId, "lessons", "l1"], resource: null },
    (path) => (path.join("/") === `${COURSE_ACCESS_PATH}/${key}` ? { path, data: fromJson(record) as RMap } : null),
  );
  return { database, firestore };
}

describe("the roster key in the rules", () => {
  it.each(ADDRESSES)("finds the entry of %s", (email) => {
    expect(opens(email, email, "c1")).toEqual({ database: true, firestore: true });
  });

  it.each([
    ["another address", "a.b@example.com", "a,b@example.com"],
    ["an address differing only in an encoded character", "a,b@example.com", "a%2Cb@example.com"],
    ["an address differing in '.' and ','", "a.b@example.com", "a,b@example.com"],
  ])("does not find it for %s", (_label, rosterEmail, signedInAs) => {
    expect(opens(rosterEmail, signedInAs, "c1")).toEqual({ database: false, firestore: false });
  });

  it("ignores an address nobody verified", () => {
    expect(opens("student@example.com", "student@example.com", "c1", false)).toEqual({ database: false, firestore: false });
  });
});

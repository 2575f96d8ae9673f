// firebase-admin's Firestore (as Cloud Functions use it) against the local
// Firestore over REST, checked through the service's own export.

import admin from "firebase-admin";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { localAdminFirestoreSettings } from "../../firestore/admin-settings.ts";
import { type FirestoreService, startFirestore } from "../../firestore/server.ts";

let fs: FirestoreService;
let app: admin.app.App;
let db: admin.firestore.Firestore;

beforeAll(async () => {
  fs = await startFirestore({ port: 0, projectId: "demo-qlm" });
  process.env.FIRESTORE_EMULATOR_HOST = `127.0.0.1:${fs.port}`;
  app = admin.initializeApp({ projectId: "demo-qlm" }, "admin-firestore");
  db = admin.firestore(app);
  db.settings(localAdminFirestoreSettings());
});

afterAll(async () => {
  await app?.delete();
  delete process.env.FIRESTORE_EMULATOR_HOST;
  await fs?.close();
});

const exported = async () => (await (await fetch(`${fs.url}/emulator/v1/projects/demo-qlm:export`)).json()).documents;

describe("firebase-admin Firestore over REST", () => {
  it("writes with transforms, reads, queries and deletes", async () => {
    const { FieldValue, Timestamp } = admin.firestore;
    const before = Date.now();
    await db.doc("enrollments/a@example.com").set({ fullAccess: false, courseIds: ["c1"], n: 1, at: FieldValue.serverTimestamp() });
    await db.doc("enrollments/a@example.com").update({ courseIds: FieldValue.arrayUnion("c1", "c2"), n: FieldValue.increment(2) });
    await db.doc("enrollments/b@example.com").set({ fullAccess: true, since: Timestamp.fromMillis(Date.UTC(2024, 0, 1)) });

    const stored = await exported();
    expect(stored["enrollments/a@example.com"]).toMatchObject({ fullAccess: false, courseIds: ["c1", "c2"], n: 3 });
    const at = Date.parse(stored["enrollments/a@example.com"].at.$timestamp);
    expect(at).toBeGreaterThanOrEqual(before - 1000);
    expect(at).toBeLessThanOrEqual(Date.now() + 1000);

    expect((await db.doc("enrollments/b@example.com").get()).data()).toEqual({ fullAccess: true, since: Timestamp.fromMillis(Date.UTC(2024, 0, 1)) });
    const open = await db.collection("enrollments").where("fullAccess", "==", true).get();
    expect(open.docs.map((d) => d.id)).toEqual(["b@example.com"]);

    await db.doc("enrollments/b@example.com").delete();
    expect(Object.keys(await exported())).toEqual(["enrollments/a@example.com"]);
  });
});

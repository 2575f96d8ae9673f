// The local Firestore under security rules over real HTTP: the lite SDK refused with
// permission-denied, a signed-in client let through, firebase-admin as the server past
// every rule, a refused commit that writes nothing, and rules replaced while it runs.

import admin from "firebase-admin";
import { initializeApp, deleteApp, type FirebaseApp } from "firebase/app";
import { connectFirestoreEmulator, doc, getDoc, getFirestore, setDoc, setLogLevel } from "firebase/firestore/lite";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { localAdminFirestoreSettings } from "../../firestore/admin-settings.ts";
import { FirestoreRules } from "../../firestore/rules/engine.ts";
import { type FirestoreService, startFirestore } from "../../firestore/server.ts";

const RULES = `rules_version = '2';
service cloud.firestore {
  match /databases/{database}/documents {
    match /notes/{uid} {
      allow read, write: if request.auth.uid == uid;
    }
  }
}`;

let fs: FirestoreService;
let client: FirebaseApp;
let server: admin.app.App;
const ROOT = "/v1/projects/demo-qlm/databases/(default)/documents";
const b64 = (x: unknown) => Buffer.from(JSON.stringify(x)).toString("base64url");
const idToken = (uid: string) => `${b64({ alg: "none" })}.${b64({ aud: "demo-qlm", sub: uid, exp: Math.floor(Date.now() / 1000) + 3600 })}.`;
const post = (method: string, body: unknown, token?: string) =>
  fetch(`${fs.url}${ROOT}:${method}`, { method: "POST", body: JSON.stringify(body), headers: token ? { authorization: `Bearer ${token}` } : {} });
const name = (path: string) => `projects/demo-qlm/databases/(default)/documents/${path}`;

beforeAll(async () => {
  fs = await startFirestore({ port: 0, projectId: "demo-qlm", rules: FirestoreRules.parse(RULES) });
  setLogLevel("silent");
  client = initializeApp({ projectId: "demo-qlm", apiKey: "local" }, "rules-http-client");
  connectFirestoreEmulator(getFirestore(client), "127.0.0.1", fs.port);
  process.env.FIRESTORE_EMULATOR_HOST = `127.0.0.1:${fs.port}`;
  server = admin.initializeApp({ projectId: "demo-qlm" }, "rules-http-server");
  admin.firestore(server).settings(localAdminFirestoreSettings());
});

afterAll(async () => {
  await deleteApp(client);
  await server?.delete();
  delete process.env.FIRESTORE_EMULATOR_HOST;
  await fs?.close();
});

describe("Firestore under rules", () => {
  it("refuses a signed-out client with 403 PERMISSION_DENIED, which the SDK reports as permission-denied", async () => {
    await expect(getDoc(doc(getFirestore(client), "notes/u1"))).rejects.toMatchObject({ code: "permission-denied" });
    await expect(setDoc(doc(getFirestore(client), "notes/u1"), { text: "x" })).rejects.toMatchObject({ code: "permission-denied" });
    const res = await post("batchGet", { documents: [name("notes/u1")] });
    expect([res.status, await res.json()]).toEqual([403, { error: { code: 403, status: "PERMISSION_DENIED", message: "Missing or insufficient permissions." } }]);
  });

  it("lets the server's credential past every rule", async () => {
    await admin.firestore(server).doc("elsewhere/x").set({ by: "server" });
    expect((await admin.firestore(server).doc("elsewhere/x").get()).data()).toEqual({ by: "server" });
  });

  it("judges a client by its ID token, and a whole commit by each of its writes", async () => {
    const update = (path: string) => ({ update: { name: name(path), fields: { text: { stringValue: "hi" } } } });
    expect((await post("commit", { writes: [update("notes/u1")] }, idToken("u1"))).status).toBe(200);
    expect((await post("commit", { writes: [update("notes/u1"), update("notes/u2")] }, idToken("u1"))).status).toBe(403);
    expect((await post("batchGet", { documents: [name("notes/u2")] }, idToken("u1"))).status).toBe(403);
    expect((await admin.firestore(server).doc("notes/u2").get()).exists).toBe(false);
    const [read] = await (await post("batchGet", { documents: [name("notes/u1")] }, idToken("u1"))).json();
    expect(read.found.fields).toEqual({ text: { stringValue: "hi" } });
  });

  it("answers a credential it cannot check with 401 UNAUTHENTICATED", async () => {
    const res = await post("batchGet", { documents: [name("notes/u1")] }, "not-a-token");
    expect([res.status, (await res.json()).error.status]).toEqual([401, "UNAUTHENTICATED"]);
  });
});

describe("replacing the rules while the service runs", () => {
  const putRules = (body: unknown, method = "PUT") =>
    fetch(`${fs.url}/emulator/v1/projects/demo-qlm:securityRules`, { method, body: JSON.stringify(body) });
  const rulesFile = (content: string) => ({ rules: { files: [{ name: "test.rules", content }] } });
  const update = { writes: [{ update: { name: name("notes/u3"), fields: { text: { stringValue: "hi" } } } }] };

  it("enforces the new rules from the next request, and a file it cannot parse or a bad body changes nothing", async () => {
    try {
      expect((await post("commit", update, idToken("u3"))).status).toBe(200);
      const closed = RULES.replace("allow read, write: if request.auth.uid == uid;", "allow read: if request.auth.uid == uid;");
      expect([(await putRules(rulesFile(closed))).status]).toEqual([200]);
      expect((await post("commit", update, idToken("u3"))).status).toBe(403);
      expect((await post("batchGet", { documents: [name("notes/u3")] }, idToken("u3"))).status).toBe(200);

      for (const [body, status, message] of [
        [rulesFile("service cloud.firestore { match /x { allow read: if foo(); } }"), 400, /^test\.rules:1: /],
        [{ rules: { files: [] } }, 400, /one file/],
        [{ files: [{ content: RULES }] }, 400, /one file/],
      ] as const) {
        const res = await putRules(body);
        expect(res.status).toBe(status);
        expect((await res.json()).error.message).toMatch(message);
      }
      expect((await putRules(rulesFile(RULES), "POST")).status).toBe(400);
      expect((await post("commit", update, idToken("u3"))).status).toBe(403);
    } finally {
      await putRules(rulesFile(RULES));
    }
    expect((await post("commit", update, idToken("u3"))).status).toBe(200);
  });
});

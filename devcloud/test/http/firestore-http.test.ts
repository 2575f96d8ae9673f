// The local Firestore over real HTTP: CORS for the app's origin, the admin
// endpoints, and a clear error answer for every kind of bad request.

import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { type FirestoreService, startFirestore } from "../../firestore/server.ts";

let fs: FirestoreService;
const ROOT = "/v1/projects/demo-qlm/databases/(default)/documents";
const ADMIN = "/emulator/v1/projects/demo-qlm";

beforeAll(async () => {
  fs = await startFirestore({ host: "127.0.0.1", port: 0, projectId: "demo-qlm" });
});
afterAll(() => fs?.close());

const call = (path: string, init: RequestInit = {}) => fetch(fs.url + path, init);
const post = (path: string, body: unknown) => call(path, { method: "POST", body: typeof body === "string" ? body : JSON.stringify(body), headers: { "content-type": "text/plain" } });

describe("CORS", () => {
  it("answers the preflight of the app's own origin, naming the SDK's headers", async () => {
    const res = await call(`${ROOT}:commit`, {
      method: "OPTIONS",
      headers: {
        origin: "qlm://localhost",
        "access-control-request-method": "POST",
        "access-control-request-headers": "authorization,content-type,google-cloud-resource-prefix,x-goog-api-client,x-goog-request-params,x-firebase-gmpid",
      },
    });
    expect(res.status).toBe(204);
    expect(res.headers.get("access-control-allow-origin")).toBe("qlm://localhost");
    const allowed = res.headers.get("access-control-allow-headers")!.split(", ");
    for (const h of ["authorization", "content-type", "google-cloud-resource-prefix", "x-goog-api-client", "x-goog-request-params", "x-firebase-gmpid"])
      expect(allowed).toContain(h);
    expect(res.headers.get("access-control-allow-methods")).toContain("POST");
  });

  it("echoes the origin on answers, errors included", async () => {
    const res = await call(`${ROOT}:batchGet`, { method: "POST", body: "{", headers: { origin: "http://127.0.0.1:1422" } });
    expect(res.status).toBe(400);
    expect(res.headers.get("access-control-allow-origin")).toBe("http://127.0.0.1:1422");
  });
});

describe("admin endpoints", () => {
  it("loads a data set, serves it to the REST API, exports it and clears it", async () => {
    const documents = {
      "courses/c1": { title: "Intro", status: "published", lesson_order: ["l2", "l1"], created: { $timestamp: "2024-05-01T10:00:00Z" } },
      "courses/c1/lessons/l1": { title: "One", steps: [{ step_id: "s1", type: "watch" }], weight: { $double: 1 } },
    };
    expect(await (await post(`${ADMIN}:load`, { documents })).json()).toEqual({ loaded: 2 });

    const doc = await (await call(`${ROOT}/courses/c1`)).json();
    expect(doc.name).toBe("projects/demo-qlm/databases/(default)/documents/courses/c1");
    expect(doc.fields.created).toEqual({ timestampValue: "2024-05-01T10:00:00Z" });
    expect(doc.fields.lesson_order).toEqual({ arrayValue: { values: [{ stringValue: "l2" }, { stringValue: "l1" }] } });
    expect(typeof doc.createTime).toBe("string");

    const listed = await (await call(`${ROOT}/courses/c1/lessons`)).json();
    expect(listed.documents.map((d: { name: string }) => d.name.split("/").pop())).toEqual(["l1"]);

    expect(await (await call(`${ADMIN}:export`)).json()).toEqual({ documents });

    expect((await call(`${ADMIN}/databases/(default)/documents`, { method: "DELETE" })).status).toBe(200);
    expect(await (await call(`${ADMIN}:export`)).json()).toEqual({ documents: {} });
    expect((await call(`${ROOT}/courses/c1`)).status).toBe(404);
  });

  it("keeps the documents of a failed load out", async () => {
    const res = await post(`${ADMIN}:load`, { documents: { "courses/ok": { a: 1 }, "courses/bad": { x: { $nope: 1 } } } });
    expect(res.status).toBe(400);
    expect(await (await call(`${ADMIN}:export`)).json()).toEqual({ documents: {} });
  });
});

describe("bad requests", () => {
  const name = "projects/demo-qlm/databases/(default)/documents/courses/c1";
  const cases: [string, () => Promise<Response>, number, string, string][] = [
    ["body that is not JSON", () => post(`${ROOT}:commit`, "{writes:"), 400, "INVALID_ARGUMENT", "Invalid JSON"],
    ["body that is not an object", () => post(`${ROOT}:commit`, [1]), 400, "INVALID_ARGUMENT", "must be a JSON object"],
    ["unknown endpoint", () => call("/v2/nothing"), 404, "NOT_FOUND", "No such endpoint"],
    ["unknown method", () => post(`${ROOT}:frobnicate`, {}), 404, "NOT_FOUND", "Unknown method"],
    ["GET of an RPC", () => call(`${ROOT}:commit`), 400, "INVALID_ARGUMENT", "use POST"],
    ["another project", () => post("/v1/projects/other/databases/(default)/documents:commit", { writes: [] }), 404, "NOT_FOUND", 'serves project "demo-qlm" only'],
    ["a bad value", () => post(`${ROOT}:commit`, { writes: [{ update: { name, fields: { a: { integerValue: "x" } } } }] }), 400, "INVALID_ARGUMENT", "whole number"],
    ["a document of another database", () => post(`${ROOT}:batchGet`, { documents: [name.replace("(default)", "other")] }), 400, "INVALID_ARGUMENT", "is not in"],
    ["batchGet without documents", () => post(`${ROOT}:batchGet`, {}), 400, "INVALID_ARGUMENT", '"documents"'],
    ["a transaction", () => post(`${ROOT}:commit`, { writes: [], transaction: "abc" }), 501, "UNIMPLEMENTED", "transaction"],
    ["an aggregation", () => post(`${ROOT}:runAggregationQuery`, {}), 501, "UNIMPLEMENTED", "runAggregationQuery"],
    ["the streaming transport", () => post("/google.firestore.v1.Firestore/Listen/channel", {}), 501, "UNIMPLEMENTED", "firestore/lite"],
    ["a query under a collection", () => post(`${ROOT}/courses:runQuery`, { structuredQuery: { from: [{ collectionId: "x" }] } }), 400, "INVALID_ARGUMENT", "parent"],
    ["a bad percent-encoding", () => call(`${ROOT}/courses/%E0%A4%A`), 400, "INVALID_ARGUMENT", "percent-encoded"],
  ];
  it.each(cases)("%s → %i %s", async (_name, send, status, code, message) => {
    const res = await send();
    expect(res.status).toBe(status);
    const body = await res.json();
    expect(body.error).toMatchObject({ code: status, status: code });
    expect(body.error.message).toContain(message);
  });

  it("still serves after all of them", async () => {
    expect(await (await call("/")).text()).toBe("Ok");
  });
});

describe("ports", () => {
  it("reports a port already in use", async () => {
    await expect(startFirestore({ host: "127.0.0.1", port: fs.port })).rejects.toThrow(`Port ${fs.port} is already in use`);
  });
});

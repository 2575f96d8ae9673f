// The local Realtime Database over real HTTP and WebSockets: the REST
// endpoints, namespaces, CORS, and a connection that survives bad frames.

import { afterAll, beforeAll, describe, expect, it } from "vitest";
import WebSocket from "ws";
import { type DatabaseService, startDatabase } from "../../rtdb/server.ts";

let db: DatabaseService;
const NS = "demo-qlm-default-rtdb";

beforeAll(async () => {
  db = await startDatabase({ host: "127.0.0.1", port: 0 });
});
afterAll(() => db?.close());

const rest = (method: string, path: string, body?: unknown, query = `ns=${NS}`) =>
  fetch(`${db.url}${path}?${query}`, { method, body: body === undefined ? undefined : typeof body === "string" ? body : JSON.stringify(body) });

describe("REST endpoints", () => {
  it("writes, merges, pushes, reads and deletes", async () => {
    expect(await (await rest("PUT", "/.json", null)).json()).toBeNull();
    expect(await (await rest("PUT", "/sessions/c1.json", { live: true, list: ["a", "b"], at: { ".sv": "timestamp" } })).json()).toMatchObject({ live: true, list: ["a", "b"] });
    expect(await (await rest("PATCH", "/sessions/c1.json", { "list/1": "B", live: null })).json()).toEqual({ "list/1": "B", live: null });
    const { name } = await (await rest("POST", "/questions/c1/l1.json", { text: "q" })).json();
    expect(name).toMatch(/^[-\w]{20}$/);
    const all = await (await rest("GET", "/.json")).json();
    expect(all.sessions.c1.list).toEqual(["a", "B"]);
    expect(typeof all.sessions.c1.at).toBe("number");
    expect(all.sessions.c1.live).toBeUndefined();
    expect(all.questions.c1.l1[name]).toEqual({ text: "q" });
    expect(await (await rest("GET", "/.json", undefined, `ns=${NS}&shallow=true`)).json()).toEqual({ sessions: true, questions: true });
    const silent = await rest("DELETE", "/questions.json", undefined, `ns=${NS}&print=silent`);
    expect([silent.status, await silent.text()]).toEqual([204, ""]);
    expect(await (await rest("GET", "/questions.json")).json()).toBeNull();
  });

  it("keeps namespaces apart and uses the default one when none is named", async () => {
    await rest("PUT", "/x.json", JSON.stringify("default"), "");
    await rest("PUT", "/x.json", JSON.stringify("other"), "ns=other-ns");
    expect(await (await rest("GET", "/x.json")).json()).toBe("default");
    expect(await (await rest("GET", "/x.json", undefined, "ns=other-ns")).json()).toBe("other");
    expect(db.database(NS).get(["x"])).toBe("default");
  });

  it("takes rules from the server only, and enforces them at once", async () => {
    const asServer = `ns=${NS}&auth=owner`;
    const rules = '{ "rules": { ".read": false, ".write": true } } // comment';
    expect((await rest("PUT", "/.settings/rules.json", rules)).status).toBe(401);
    expect((await rest("PUT", "/.settings/rules.json", '{ "rules": { ".reed": true } }', asServer)).status).toBe(400);
    expect((await rest("PUT", "/.settings/rules.json", rules, asServer)).status).toBe(200);
    expect(await (await rest("GET", "/.settings/rules.json", undefined, asServer)).text()).toBe(rules);
    const refused = await rest("GET", "/x.json");
    expect([refused.status, await refused.json()]).toEqual([401, { error: "Permission denied" }]);
    expect((await rest("GET", "/x.json", undefined, asServer)).status).toBe(200);
    expect((await rest("PUT", "/.settings/rules.json", '{"rules": {".read": true, ".write": true}}', asServer)).status).toBe(200);
  });

  const bad: [string, () => Promise<Response>, number, string][] = [
    ["a body that is not JSON", () => rest("PUT", "/a.json", "{oops"), 400, "couldn't parse JSON"],
    ["a bad key", () => rest("PUT", "/a.json", { "b.c": 1 }), 400, "contains one of"],
    ["a bad key in the path", () => rest("GET", "/a$b.json"), 400, "contains one of"],
    ["a path without .json", () => rest("GET", "/a"), 404, "end in .json"],
    ["an update that is not an object", () => rest("PATCH", "/a.json", [1]), 400, "must be an object"],
    ["an unsupported method", () => rest("PROPFIND", "/a.json"), 405, "not supported"],
    ["a bad credential", () => rest("GET", "/a.json", undefined, `ns=${NS}&auth=nonsense`), 401, "Not an ID token"],
  ];
  it.each(bad)("answers %s with %i and a reason", async (_name, send, status, reason) => {
    const res = await send();
    expect(res.status).toBe(status);
    expect((await res.json()).error).toContain(reason);
  });

  it("refuses long polling with a clear 501", async () => {
    const res = await fetch(`${db.url}/.lp?start=t&ser=1&cb=1&v=5&ns=${NS}`);
    expect(res.status).toBe(501);
    expect(await res.text()).toContain("forceWebSockets");
  });

  it("answers CORS preflights from the app's origin", async () => {
    const res = await fetch(`${db.url}/a.json`, { method: "OPTIONS", headers: { origin: "qlm://localhost", "access-control-request-method": "PUT" } });
    expect(res.status).toBe(204);
    expect(res.headers.get("access-control-allow-origin")).toBe("qlm://localhost");
    expect(res.headers.get("access-control-allow-methods")).toContain("PATCH");
  });
});

describe("WebSocket endpoint", () => {
  function connect(): Promise<{ ws: WebSocket; messages: unknown[]; next(): Promise<unknown> }> {
    const ws = new WebSocket(`ws://127.0.0.1:${db.port}/.ws?v=5&ns=${NS}`);
    const messages: unknown[] = [];
    let wake: (() => void) | null = null;
    ws.on("message", (data) => {
      messages.push(JSON.parse(data.toString()));
      wake?.();
    });
    let read = 0;
    const next = async () => {
      while (read >= messages.length) await new Promise<void>((r) => (wake = r));
      return messages[read++];
    };
    return new Promise((resolve, reject) => {
      ws.once("open", () => resolve({ ws, messages, next }));
      ws.once("error", reject);
    });
  }

  it("sends the handshake with the host the client used, then serves after bad frames", async () => {
    const { ws, next } = await connect();
    expect(await next()).toMatchObject({ t: "c", d: { t: "h", d: { v: "5", h: `127.0.0.1:${db.port}` } } });
    ws.send("not json at all");
    expect(await next()).toMatchObject({ t: "c", d: { t: "e" } });
    ws.send(JSON.stringify({ t: "d", d: { r: 1, a: "p", b: { p: "/ws/a", d: 1 } } }));
    expect(await next()).toEqual({ t: "d", d: { r: 1, b: { s: "ok", d: {} } } });
    expect(db.database(NS).get(["ws", "a"])).toBe(1);
    ws.close();
  });

  it("closes a connection that sends binary frames and keeps serving others", async () => {
    const { ws, next } = await connect();
    await next();
    const closed = new Promise<number>((resolve) => ws.once("close", (code) => resolve(code)));
    ws.send(Buffer.from([1, 2, 3]), { binary: true });
    expect(await closed).toBe(1003);
    const other = await connect();
    expect(await other.next()).toMatchObject({ t: "c", d: { t: "h" } });
    other.ws.close();
  });

  it("reports a port already in use", async () => {
    await expect(startDatabase({ host: "127.0.0.1", port: db.port })).rejects.toThrow(`Port ${db.port} is already in use`);
  });
});

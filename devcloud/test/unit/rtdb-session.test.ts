import { describe, expect, it } from "vitest";
import { Database } from "../../rtdb/database.ts";
import { nodeHash } from "../../rtdb/hash.ts";
import { PushIdGenerator } from "../../rtdb/pushid.ts";
import { ProtocolSession } from "../../rtdb/session.ts";

const NOW = 1_700_000_000_000;

function open(database = new Database(() => NOW)) {
  const sent: unknown[] = [];
  const closed: [number, string][] = [];
  const session = new ProtocolSession({
    database,
    projectId: "demo-qlm",
    host: "127.0.0.1:9000",
    sessionId: "s-1",
    send: (text) => sent.push(JSON.parse(text)),
    close: (code, reason) => closed.push([code, reason]),
    now: () => NOW,
  });
  session.start();
  const request = (r: number, a: string, b: unknown) => session.receive(JSON.stringify({ t: "d", d: { r, a, b } }));
  const take = () => sent.splice(0);
  return { session, database, sent, closed, request, take };
}

const ok = (r: number, d: unknown = {}) => ({ t: "d", d: { r, b: { s: "ok", d } } });

describe("ProtocolSession", () => {
  it("greets with the handshake the SDK expects", () => {
    const { take } = open();
    expect(take()).toEqual([{ t: "c", d: { t: "h", d: { ts: NOW, v: "5", h: "127.0.0.1:9000", s: "s-1" } } }]);
  });

  it("answers a listen with the current value first, then ok, then every change", () => {
    const { request, take, database } = open();
    database.set(["sessions", "c1"], { live: true });
    take();
    request(1, "q", { p: "/sessions/c1", h: "" });
    expect(take()).toEqual([{ t: "d", d: { a: "d", b: { p: "/sessions/c1", d: { live: true } } } }, ok(1)]);
    request(2, "p", { p: "/sessions/c1/cursor", d: "c1.0.0.0" });
    expect(take()).toEqual([{ t: "d", d: { a: "d", b: { p: "/sessions/c1/cursor", d: "c1.0.0.0" } } }, ok(2)]);
    request(3, "n", { p: "/sessions/c1" });
    request(4, "p", { p: "/sessions/c1", d: null });
    expect(take()).toEqual([ok(3), ok(4)]);
    expect(database.get([])).toBeNull();
  });

  it("passes tags of query listens back with the data", () => {
    const { request, take } = open();
    take();
    request(1, "q", { p: "/questions/c1", q: { l: 5, vf: "r" }, t: 3, h: "" });
    expect(take()).toEqual([{ t: "d", d: { a: "d", b: { p: "/questions/c1", d: null, t: 3 } } }, ok(1)]);
  });

  it("stores merges with server values and answers gets", () => {
    const { request, take, database } = open();
    take();
    request(1, "m", { p: "/q", d: { "a/at": { ".sv": "timestamp" }, b: 1 } });
    request(2, "g", { p: "/q/a", q: {} });
    expect(take()).toEqual([ok(1), ok(2, { at: NOW })]);
    expect(database.get(["q"])).toEqual({ a: { at: NOW }, b: 1 });
  });

  // A transaction's put carries the hash of the value the client read; only a matching hash may write.
  it.each([
    ["absent node, empty hash", "ok", null, ""],
    ["absent node, hash of a value", "datastale", null, nodeHash(1)],
    ["matching number", "ok", 1, nodeHash(1)],
    ["stale number", "datastale", 2, nodeHash(1)],
    ["present node, empty hash", "datastale", 1, ""],
    ["same value, other type", "datastale", "1", nodeHash(1)],
    ["matching object", "ok", { status: "pending", by: null }, nodeHash({ status: "pending" })],
    ["changed child", "datastale", { status: "done" }, nodeHash({ status: "pending" })],
    ["extra child", "datastale", { status: "pending", by: "u2" }, nodeHash({ status: "pending" })],
  ])("transaction put on %s answers %s", (_name, status, stored, h) => {
    const { request, take, database } = open();
    database.set(["t", "x"], stored);
    request(1, "q", { p: "/t", h: "" });
    take();
    request(2, "p", { p: "/t/x", d: { written: true }, h });
    const after = status === "ok" ? { written: true } : database.get(["t", "x"]);
    if (status === "ok") {
      expect(take()).toEqual([{ t: "d", d: { a: "d", b: { p: "/t/x", d: { written: true } } } }, ok(2)]);
    } else {
      const answers = take() as { d: { r: number; b: { s: string; d: unknown } } }[];
      expect(answers.map((a) => [a.d.r, a.d.b.s])).toEqual([[2, "datastale"]]);
      expect(String(answers[0].d.b.d)).toContain("/t/x");
    }
    expect(database.get(["t", "x"])).toEqual(after);
  });

  it("checks the hash of a merge's location too, and refuses a hash that is not a string", () => {
    const { request, take, database } = open();
    database.set(["m"], { a: 1, b: 2 });
    take();
    request(1, "m", { p: "/m", d: { a: 5 }, h: nodeHash({ a: 1 }) });
    request(2, "m", { p: "/m", d: { a: 5 }, h: nodeHash({ a: 1, b: 2 }) });
    request(3, "p", { p: "/m", d: 1, h: 7 });
    request(4, "p", { p: "/m", d: { c: 3 } });
    const answers = take() as { d: { r: number; b: { s: string } } }[];
    expect(answers.map((a) => [a.d.r, a.d.b.s])).toEqual([[1, "datastale"], [2, "ok"], [3, "invalid_request"], [4, "ok"]]);
    expect(database.get(["m"])).toEqual({ c: 3 });
  });

  it("lets one of two transactions that read the same value win; the other sees the new value before its refusal", () => {
    const database = new Database(() => NOW);
    const a = open(database);
    const b = open(database);
    database.set(["counter"], 0);
    a.request(1, "q", { p: "/counter", h: "" });
    b.request(1, "q", { p: "/counter", h: "" });
    a.take();
    b.take();
    a.request(2, "p", { p: "/counter", d: 1, h: nodeHash(0) });
    b.request(2, "p", { p: "/counter", d: 1, h: nodeHash(0) });
    expect(b.take()).toEqual([
      { t: "d", d: { a: "d", b: { p: "/counter", d: 1 } } },
      { t: "d", d: { r: 2, b: { s: "datastale", d: expect.any(String) } } },
    ]);
    b.request(3, "p", { p: "/counter", d: 2, h: nodeHash(1) });
    expect(b.take()).toEqual([{ t: "d", d: { a: "d", b: { p: "/counter", d: 2 } } }, ok(3)]);
    expect(database.get(["counter"])).toBe(2);
  });

  it("reassembles a message sent in several frames and ignores keep-alives", () => {
    const { session, take, database } = open();
    take();
    const text = JSON.stringify({ t: "d", d: { r: 1, a: "p", b: { p: "/big", d: "x".repeat(40) } } });
    session.receive("0");
    session.receive("3");
    session.receive(text.slice(0, 10));
    session.receive(text.slice(10, 20));
    session.receive(text.slice(20));
    expect(take()).toEqual([ok(1)]);
    expect(database.get(["big"])).toBe("x".repeat(40));
  });

  it("answers pings with pongs", () => {
    const { session, take } = open();
    take();
    session.receive(JSON.stringify({ t: "c", d: { t: "p", d: {} } }));
    expect(take()).toEqual([{ t: "c", d: { t: "o", d: {} } }]);
  });

  it("reports bad input without closing and keeps serving", () => {
    const { session, request, take, database, closed } = open();
    take();
    session.receive("{not json");
    session.receive(JSON.stringify([1, 2]));
    request(1, "p", { p: "/a", d: { "bad.key": 1 } });
    request(2, "p", { p: 5, d: 1 });
    request(3, "frobnicate", {});
    request(4, "s", { c: { "sdk.js.12-19-0": 1 } });
    request(5, "p", { p: "/a", d: 1 });
    const answers = take() as { t: string; d: { t?: string; r?: number; b?: { s: string; d: unknown } } }[];
    expect(answers.slice(0, 2).map((a) => [a.t, a.d.t])).toEqual([["c", "e"], ["c", "e"]]);
    expect(answers.slice(2).map((a) => [a.d.r, a.d.b?.s])).toEqual([[1, "invalid_request"], [2, "invalid_request"], [3, "ok"], [4, "ok"], [5, "ok"]]);
    expect(String(answers[2].d.b?.d)).toContain("bad.key");
    expect(database.get(["a"])).toBe(1);
    expect(closed).toEqual([]);
  });

  const b64 = (x: unknown) => Buffer.from(JSON.stringify(x)).toString("base64url");
  it.each([
    ["gauth", "owner", "ok"],
    ["auth", `${b64({ alg: "none" })}.${b64({ aud: "demo-qlm", sub: "u1", exp: NOW / 1000 + 60 })}.`, "ok"],
    ["auth", `${b64({ alg: "none" })}.${b64({ aud: "demo-qlm", sub: "u1", exp: NOW / 1000 - 60 })}.`, "expired_token"],
    ["auth", `${b64({ alg: "none" })}.${b64({ aud: "elsewhere", sub: "u1", exp: NOW / 1000 + 60 })}.`, "invalid_token"],
  ])("%s with a credential answers %s (case %#)", (action, cred, status) => {
    const { request, take } = open();
    take();
    request(1, action, { cred });
    expect((take()[0] as { d: { b: { s: string } } }).d.b.s).toBe(status);
  });

  it("runs on-disconnect writes when the connection ends, except cancelled ones", () => {
    const { session, request, database } = open();
    request(1, "o", { p: "/presence/u1", d: { online: false } });
    request(2, "om", { p: "/presence", d: { u2: "gone" } });
    request(3, "o", { p: "/status/x", d: 1 });
    request(4, "oc", { p: "/status" });
    database.set(["presence", "u1"], { online: true });
    session.end();
    session.end();
    expect(database.get([])).toEqual({ presence: { u1: { online: false }, u2: "gone" } });
  });

  it("stops pushing to a connection once it has ended", () => {
    const { session, request, take, database } = open();
    request(1, "q", { p: "/x", h: "" });
    session.end();
    take();
    database.set(["x"], 1);
    expect(take()).toEqual([]);
  });
});

describe("PushIdGenerator", () => {
  it("makes 20-character keys that sort in creation order, also within one millisecond", () => {
    const ids = new PushIdGenerator();
    const keys = [ids.next(NOW), ids.next(NOW), ids.next(NOW), ids.next(NOW + 1), ids.next(NOW + 1000)];
    expect(keys.every((k) => /^[-0-9A-Za-z_]{20}$/.test(k))).toBe(true);
    expect([...keys].sort()).toEqual(keys);
    expect(new Set(keys).size).toBe(keys.length);
  });
});

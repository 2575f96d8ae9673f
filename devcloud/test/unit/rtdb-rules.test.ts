// The Realtime Database under security rules, one protocol session at a time:
// what a refused request is answered, which writes go through, listens cancelled
// when the credential changes, and the rules language's semantics as the
// service uses them (cascading grants, validation, server time).

import { describe, expect, it } from "vitest";
import { Database } from "../../rtdb/database.ts";
import { client, DatabaseRules, SERVER, stripComments } from "../../rtdb/rules.ts";
import { ProtocolSession } from "../../rtdb/session.ts";

const NOW = 1_700_000_000_000;
const b64 = (x: unknown) => Buffer.from(JSON.stringify(x)).toString("base64url");
const idToken = (uid: string, extra: Record<string, unknown> = {}) =>
  `${b64({ alg: "none", typ: "JWT" })}.${b64({ aud: "demo-qlm", sub: uid, exp: NOW / 1000 + 3600, ...extra })}.`;

const RULES = DatabaseRules.parse(
  JSON.stringify({
    rules: {
      open: { ".read": true, ".write": true, locked: { ".write": false } },
      members: { ".read": "auth != null", "$uid": { ".write": "auth != null && auth.uid === $uid" } },
      mail: { ".read": "auth.token.email.endsWith('@example.com')" },
      posts: {
        "$id": {
          ".write": "auth != null && !data.exists()",
          ".validate": "newData.hasChildren(['text', 'at'])",
          text: { ".validate": "newData.isString()" },
          at: { ".validate": "newData.val() === now" },
          "$other": { ".validate": false },
        },
      },
    },
  }),
);

function open() {
  const database = new Database(() => NOW, RULES);
  const sent: unknown[] = [];
  const session = new ProtocolSession({
    database,
    projectId: "demo-qlm",
    host: "127.0.0.1:9000",
    sessionId: "s-1",
    send: (text) => sent.push(JSON.parse(text)),
    close: () => undefined,
    now: () => NOW,
  });
  session.start();
  sent.length = 0;
  let r = 0;
  const request = (a: string, b: unknown) => {
    session.receive(JSON.stringify({ t: "d", d: { r: ++r, a, b } }));
    return sent.splice(0);
  };
  return { session, database, request };
}

const answer = (messages: unknown[]) => (messages.at(-1) as { d: { b: { s: string; d: unknown } } }).d.b;
const DENIED = { s: "permission_denied", d: "Permission denied" };

describe("requests the rules refuse", () => {
  it("are answered permission_denied, with no data sent and nothing written", () => {
    const { request, database } = open();
    database.set(["members", "u1"], "hello");
    expect(request("q", { p: "/members", h: "" })).toEqual([{ t: "d", d: { r: 1, b: DENIED } }]);
    expect(answer(request("g", { p: "/members/u1", q: {} }))).toEqual(DENIED);
    expect(answer(request("p", { p: "/members/u1", d: "changed" }))).toEqual(DENIED);
    // One refused child refuses the whole update.
    expect(answer(request("m", { p: "/", d: { "open/a": 1, "members/u1": "changed" } }))).toEqual(DENIED);
    expect(answer(request("p", { p: "/open/a", d: 1, h: "" }))).toEqual({ s: "ok", d: {} });
    expect(database.get([])).toEqual({ members: { u1: "hello" }, open: { a: 1 } });
  });

  it("refuse an on-disconnect write when it is registered", () => {
    const { session, request, database } = open();
    expect(answer(request("o", { p: "/members/u1", d: "gone" }))).toEqual(DENIED);
    session.end();
    expect(database.get([])).toBeNull();
  });
});

describe("a change of credential", () => {
  it("cancels the listens the rules no longer allow, naming path and query", () => {
    const { request } = open();
    request("auth", { cred: idToken("u1") });
    expect(answer(request("q", { p: "/members", h: "" }))).toEqual({ s: "ok", d: {} });
    expect(answer(request("q", { p: "/members", q: { l: 5, vf: "r" }, t: 2, h: "" }))).toEqual({ s: "ok", d: {} });
    request("q", { p: "/open", h: "" });
    expect(request("unauth", {})).toEqual([
      { t: "d", d: { a: "c", b: { p: "/members" } } },
      { t: "d", d: { a: "c", b: { p: "/members", q: [{ l: 5, vf: "r" }] } } },
      { t: "d", d: { r: 5, b: { s: "ok", d: {} } } },
    ]);
  });

  it("lets a signed-in client write its own node only", () => {
    const { request, database } = open();
    request("auth", { cred: idToken("u1") });
    expect(answer(request("p", { p: "/members/u1", d: "mine" })).s).toBe("ok");
    expect(answer(request("p", { p: "/members/u2", d: "theirs" }))).toEqual(DENIED);
    expect(database.get(["members"])).toEqual({ u1: "mine" });
  });

  it("takes the server's credential past every rule", () => {
    const { request, database } = open();
    request("auth", { cred: "owner" });
    expect(answer(request("p", { p: "/anything/at/all", d: 1 })).s).toBe("ok");
    expect(answer(request("g", { p: "/", q: {} }))).toEqual({ s: "ok", d: { anything: { at: { all: 1 } } } });
    expect(database.get(["anything", "at", "all"])).toBe(1);
  });
});

describe("the rules language as the service applies it", () => {
  const db = (data: unknown = null) => {
    const d = new Database(() => NOW, RULES);
    if (data !== null) d.set([], data);
    return d;
  };
  const u1 = client({ uid: "u1", provider: "custom", token: { email: "u1@example.com" } });
  const signedOut = client(null);

  it.each([
    ["a grant above cannot be taken back below", () => db().mayRead(["open", "locked"], signedOut), true],
    ["a denied write below a granted one still passes", () => db().mayRead(["open", "x", "y"], signedOut), true],
    ["reading the root is closed by default", () => db().mayRead([], u1), false],
    ["auth.token claims are visible", () => db().mayRead(["mail"], u1), true],
    ["a claim that does not fit", () => db().mayRead(["mail"], client({ uid: "u2", provider: null, token: { email: "u2@elsewhere.example" } })), false],
    ["endsWith of a suffix found earlier too", () => db().mayRead(["mail"], client({ uid: "u3", provider: null, token: { email: "@example.com@example.com" } })), true],
    ["endsWith of a longer suffix", () => db().mayRead(["mail"], client({ uid: "u4", provider: null, token: { email: "x" } })), false],
    ["the server reads everything", () => db().mayRead([], SERVER), true],
  ])("%s", (_label, check, expected) => {
    expect(check()).toBe(expected);
  });

  it.each([
    ["a record of the exact shape with the server's time", { text: "hi", at: { ".sv": "timestamp" } }, true],
    ["a client-chosen time", { text: "hi", at: NOW - 1 }, false],
    ["an extra field", { text: "hi", at: { ".sv": "timestamp" }, x: 1 }, false],
    ["a missing field", { text: "hi" }, false],
    ["a wrong type", { text: 5, at: { ".sv": "timestamp" } }, false],
  ])("posts: %s", (_label, value, allowed) => {
    const d = db();
    const write = () => d.write(["posts", "p1"], value, u1);
    if (allowed) expect(write()).toEqual({ text: "hi", at: NOW });
    else expect(write).toThrow("Permission denied");
  });

  it("validates the node an update writes into, and never a removal", () => {
    const d = db({ posts: { p1: { text: "hi", at: NOW } } });
    // The post exists, so its .write refuses both; a new post through an update is judged whole.
    expect(() => d.merge(["posts"], { "p1/text": "changed" }, u1)).toThrow("Permission denied");
    expect(() => d.merge(["posts"], { "p2/text": "half a post" }, u1)).toThrow("Permission denied");
    expect(d.merge(["posts"], { "p2/text": "whole", "p2/at": { ".sv": "timestamp" } }, u1)).toEqual({ "p2/text": "whole", "p2/at": NOW });
    const open = db({ open: { a: 1 } });
    expect(open.write(["open", "a"], null, signedOut)).toBeNull();
  });
});

describe("rules text", () => {
  it("may carry comments outside strings", () => {
    expect(JSON.parse(stripComments('{ // a\n "a": "b // not a comment", /* c */ "d": "/* nor this */" }'))).toEqual({
      a: "b // not a comment",
      d: "/* nor this */",
    });
  });

  it.each([
    ["not JSON", "{ rules: ", "not valid JSON"],
    ["an unknown method", '{"rules": {".read": "auth.uid.frobnicate()"}}', "frobnicate"],
    ["an unknown rule kind", '{"rules": {".reed": true}}', ".reed"],
  ])("is refused when it is %s, naming the problem", (_label, text, problem) => {
    expect(() => DatabaseRules.parse(text, "database.rules.json")).toThrow(problem);
    expect(() => DatabaseRules.parse(text, "database.rules.json")).toThrow("database.rules.json");
  });
});

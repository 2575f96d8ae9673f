// The Firestore security rules engine without I/O: what it refuses to load, how match
// paths apply, and the decisions for single documents, queries and writes.

import { readFileSync } from "node:fs";

import { describe, expect, it } from "vitest";
import { FirestoreRules, type RulesAuth, type RulesDocument, type RulesRequest } from "../../firestore/rules/engine.ts";
import { RMap, RTimestamp, fromJson, type RValue } from "../../firestore/rules/values.ts";

const RULES = `rules_version = '2';
// Comments are allowed /* anywhere */
service cloud.firestore {
  match /databases/{database}/documents {
    function signedIn() { return request.auth != null; }
    function isOwner(uid) {
      let me = request.auth.uid;
      return signedIn() && me == uid;
    }
    function member(group) {
      return exists(/databases/$(database)/documents/groups/$(group)/members/$(request.auth.uid));
    }

    match /profiles/{uid} {
      allow get: if isOwner(uid);
      allow create: if isOwner(uid) && request.resource.data.keys().hasOnly(['name', 'age'])
        && request.resource.data.name is string && request.resource.data.name.size() > 0;
      allow update: if isOwner(uid) && request.resource.data.diff(resource.data).affectedKeys().hasOnly(['age']);
      allow delete: if false;
    }
    match /posts/{post} {
      allow read: if resource.data.visibility == 'public' || (signedIn() && resource.data.owner == request.auth.uid);
    }
    match /groups/{group}/docs/{doc} {
      allow read: if member(group);
      allow create: if existsAfter(/databases/$(database)/documents/groups/$(group)/members/$(request.auth.uid));
    }
    match /{path=**}/notes/{note} {
      allow list: if request.auth.token.admin == true;
    }
    match /mail/{id} {
      allow read: if request.auth.token.email.lower().replace('[.]', ',') in ['a@b,com', 'c@d,com'];
    }
    match /tree/{t}/{rest=**} {
      allow read;
    }
  }
}
`;

const rules = FirestoreRules.parse(RULES, "test.rules");
const NOW = new RTimestamp(1_700_000_000_000_000n);
const user = (uid: string, token: Record<string, unknown> = {}): RulesAuth => ({ uid, token });
const doc = (path: string, data: Record<string, unknown>): RulesDocument => ({ path: path.split("/"), data: fromJson(data) as RMap });

const stored = new Map<string, RulesDocument>([
  ["groups/g1/members/u1", doc("groups/g1/members/u1", {})],
  ["profiles/u1", doc("profiles/u1", { name: "Ann", age: 30 })],
]);
const reader = (path: string[]) => stored.get(path.join("/")) ?? null;

function decide(auth: RulesAuth, request: Record<string, unknown>): boolean {
  return rules.authorize({ auth, time: NOW, database: "(default)", ...request } as RulesRequest, reader);
}
const get = (auth: RulesAuth, path: string, data: Record<string, unknown> | null = null) =>
  decide(auth, { method: "get", path: path.split("/"), resource: data === null ? null : doc(path, data) });
const list = (auth: RulesAuth, parent: string, collectionId: string, fixed: Record<string, RValue> = {}, allDescendants = false) =>
  decide(auth, { method: "list", parent: parent === "" ? [] : parent.split("/"), collectionId, allDescendants, fixed: new Map(Object.entries(fixed)), limit: null, offset: 0 });
const write = (auth: RulesAuth, method: "create" | "update" | "delete", path: string, before: Record<string, unknown> | null, after: Record<string, unknown> | null) =>
  decide(auth, { method, path: path.split("/"), resource: before === null ? null : doc(path, before), after: after === null ? null : doc(path, after) });

describe("loading rules", () => {
  it("reads the project's own rules file", () => {
    expect(() => FirestoreRules.parse(readFileSync(new URL("../../../cloud/firestore.rules", import.meta.url), "utf8"))).not.toThrow();
  });

  const wrap = (body: string) => `rules_version = '2';\nservice cloud.firestore {\n  match /databases/{database}/documents {\n${body}\n  }\n}\n`;
  it.each([
    ["an unknown method", wrap("    match /a/{b} {\n      allow read: if request.auth.uid.frobnicate();\n    }"), 'test.rules:5: unknown method "frobnicate()"'],
    ["an unknown function", wrap("    match /a/{b} {\n      allow read: if isAdmin();\n    }"), 'test.rules:5: unknown function "isAdmin()"'],
    ["an unknown name", wrap("    match /a/{b} {\n      allow read: if c == 1;\n    }"), 'test.rules:5: unknown name "c"'],
    ["a wildcard of another block", wrap("    match /a/{b} {\n    }\n    match /x/{y} {\n      allow read: if b == 'x';\n    }"), 'test.rules:7: unknown name "b"'],
    ["an unknown statement", wrap("    match /a/{b} {\n      deny read;\n    }"), 'test.rules:5: unknown statement "deny"'],
    ["an unknown allow method", wrap("    match /a/{b} {\n      allow reed;\n    }"), 'test.rules:5: unknown method "reed" in allow'],
    ["a call with the wrong number of arguments", wrap("    function f(x) { return x; }\n    match /a/{b} {\n      allow read: if f();\n    }"), "test.rules:6: f() takes 1 arguments, got 0"],
    ["an unknown namespace function", wrap("    match /a/{b} {\n      allow read: if math.sin(1) == 0;\n    }"), 'test.rules:5: unknown function "math.sin()"'],
    ["an unknown type", wrap("    match /a/{b} {\n      allow read: if b is text;\n    }"), 'test.rules:5: unknown type "text"'],
    ["a missing semicolon", wrap("    match /a/{b} {\n      allow read: if true\n    }"), 'test.rules:6: expected ";"'],
    ["another service", "service firebase.storage {\n}", 'test.rules:1: unknown service "firebase.storage"'],
    ["an unknown rules version", "rules_version = '3';", "test.rules:1: unknown rules_version '3'"],
  ])("refuses %s, naming it and its line", (_label, text, message) => {
    expect(() => FirestoreRules.parse(text, "test.rules")).toThrow(message);
  });
});

describe("single documents", () => {
  it.each([
    ["a function with a parameter and a let binding", () => get(user("u1"), "profiles/u1", { name: "Ann" }), true],
    ["another user's document", () => get(user("u2"), "profiles/u1", { name: "Ann" }), false],
    ["signed out", () => get(null, "profiles/u1", { name: "Ann" }), false],
    ["get without a list rule does not list", () => list(user("u1"), "", "profiles"), false],
    ["a public post", () => get(null, "posts/p1", { visibility: "public" }), true],
    ["an error on one side of || leaves the other", () => get(user("u1"), "posts/p1", { owner: "u1" }), true],
    ["an error alone grants nothing", () => get(null, "posts/p1", { owner: "u1" }), false],
    ["a missing document has resource null", () => get(user("u1"), "posts/none"), false],
    ["exists() of a membership document", () => get(user("u1"), "groups/g1/docs/d1", {}), true],
    ["exists() of a missing membership", () => get(user("u2"), "groups/g1/docs/d1", {}), false],
    ["string methods and in", () => get(user("x", { email: "A@B.com" }), "mail/m1", {}), true],
    ["string methods and in, not listed", () => get(user("x", { email: "a@b.org" }), "mail/m1", {}), false],
    ["{rest=**} matches zero segments below it", () => get(null, "tree/t1", {}), true],
    ["{rest=**} matches deeper documents", () => get(null, "tree/t1/branch/b1", {}), true],
    ["nothing matches elsewhere", () => get(user("u1"), "other/o1", {}), false],
  ])("%s", (_label, run, expected) => {
    expect(run()).toBe(expected);
  });

  it("needs rules_version '2' for a {name=**} that matches nothing", () => {
    const v1 = FirestoreRules.parse("service cloud.firestore {\n  match /databases/{d}/documents {\n    match /tree/{t}/{rest=**} {\n      allow read;\n    }\n  }\n}\n");
    const ask = (path: string) => v1.authorize({ auth: null, time: NOW, database: "(default)", method: "get", path: path.split("/"), resource: null }, reader);
    expect([ask("tree/t1"), ask("tree/t1/branch/b1")]).toEqual([false, true]);
  });
});

describe("queries", () => {
  it.each([
    ["a filter that fixes the field the rule reads", () => list(null, "", "posts", { visibility: "public" }), true],
    ["no filter: some documents could be private", () => list(null, "", "posts"), false],
    ["a filter on another field", () => list(null, "", "posts", { owner: "u1" }), false],
    ["the owner's own posts", () => list(user("u1"), "", "posts", { owner: "u1" }), true],
    ["someone else's posts", () => list(user("u1"), "", "posts", { owner: "u2" }), false],
    ["a collection whose parent fixes the wildcard", () => list(user("u1"), "groups/g1", "docs"), true],
    ["the same collection for a non-member", () => list(user("u2"), "groups/g1", "docs"), false],
    ["a collection group with a {path=**} rule", () => list(user("a", { admin: true }), "", "notes", {}, true), true],
    ["a collection group without one", () => list(user("u1"), "", "docs", {}, true), false],
    ["a collection group below a fixed parent", () => list(null, "tree/t1", "branch", {}, true), true],
  ])("%s", (_label, run, expected) => {
    expect(run()).toBe(expected);
  });
});

describe("writes", () => {
  it.each([
    ["create with the allowed keys", () => write(user("u1"), "create", "profiles/u1", null, { name: "Ann", age: 30 }), true],
    ["create with an extra key", () => write(user("u1"), "create", "profiles/u1", null, { name: "Ann", admin: true }), false],
    ["create with a wrong type", () => write(user("u1"), "create", "profiles/u1", null, { name: 5 }), false],
    ["create for another user", () => write(user("u2"), "create", "profiles/u1", null, { name: "Ann" }), false],
    ["update of an allowed field", () => write(user("u1"), "update", "profiles/u1", { name: "Ann", age: 30 }, { name: "Ann", age: 31 }), true],
    ["update of another field", () => write(user("u1"), "update", "profiles/u1", { name: "Ann", age: 30 }, { name: "Bob", age: 30 }), false],
    ["delete refused by false", () => write(user("u1"), "delete", "profiles/u1", { name: "Ann" }, null), false],
    ["existsAfter sees the state after the commit", () => write(user("u1"), "create", "groups/g1/docs/d2", null, {}), true],
  ])("%s", (_label, run, expected) => {
    expect(run()).toBe(expected);
  });
});

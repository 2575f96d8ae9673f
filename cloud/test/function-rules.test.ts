// The decisions inside the callable functions, case by case, without the cloud.

import { describe, expect, it } from "vitest";

import { enrollmentKey, studentAccessFromRoster, verifiedEmailOf } from "../functions/src/enrollment.js";
import { checkRelayRequest, completePendingCallback, MAX_SIGN_IN_AGE_SECONDS, RelayRefusal } from "../functions/src/relay.js";

describe("enrollment keys", () => {
  it.each([
    ["student@example.com", "student@example,com"],
    ["  Student@Example.COM ", "student@example,com"],
    ["first.last@mail.example.org", "first,last@mail,example,org"],
    ["a,b@example.com", "a%2Cb@example,com"],
    ["100%@example.com", "100%25@example,com"],
    ["we#ird$[x]/y@example.com", "we%23ird%24%5Bx%5D%2Fy@example,com"],
  ])("%s is stored under %s", (email, key) => {
    expect(enrollmentKey(email)).toBe(key);
  });

  it("gives distinct addresses distinct keys", () => {
    const addresses = ["a.b@x.org", "a,b@x.org", "a%2Cb@x.org", "a%2C.b@x.org", "a/b@x.org", "a%2Fb@x.org", "a%b@x.org", "a%25b@x.org"];
    const keys = addresses.map(enrollmentKey);
    expect(new Set(keys).size).toBe(addresses.length);
    for (const key of keys) expect(key).not.toMatch(/[.#$[\]/]/);
  });
});

describe("verified address of a caller", () => {
  it.each([
    ["verified", { email: "Student@Example.com", email_verified: true }, "student@example.com"],
    ["not verified", { email: "student@example.com", email_verified: false }, null],
    ["verification missing", { email: "student@example.com" }, null],
    ["verified as a text", { email: "student@example.com", email_verified: "true" }, null],
    ["no address", { email_verified: true }, null],
    ["empty address", { email: "  ", email_verified: true }, null],
  ])("%s", (_label, token, expected) => {
    expect(verifiedEmailOf(token)).toBe(expected);
  });
});

describe("access from a roster entry", () => {
  it.each([
    ["no entry", null, { enrolled: false, fullAccess: false, courseIds: [] }],
    ["entry that is not a record", "yes", { enrolled: false, fullAccess: false, courseIds: [] }],
    ["full access", { fullAccess: true }, { enrolled: true, fullAccess: true, courseIds: [] }],
    ["course list", { courseIds: ["a", "b"] }, { enrolled: true, fullAccess: false, courseIds: ["a", "b"] }],
    ["full access only when exactly true", { fullAccess: "true", courseIds: ["a"] }, { enrolled: true, fullAccess: false, courseIds: ["a"] }],
    ["list stored as an indexed record", { courseIds: { 1: "b", 0: "a", 10: "k", 2: "c" } }, { enrolled: true, fullAccess: false, courseIds: ["a", "b", "c", "k"] }],
    ["non-text ids dropped, repeats once", { courseIds: ["a", 5, null, "", "a", { x: 1 }] }, { enrolled: true, fullAccess: false, courseIds: ["a"] }],
    ["ids that are not a list", { courseIds: "a" }, { enrolled: true, fullAccess: false, courseIds: [] }],
  ])("%s", (_label, entry, expected) => {
    expect(studentAccessFromRoster(entry)).toEqual(expected);
  });
});

describe("relay request checks", () => {
  const now = 1_800_000_000;
  const nonce = "0f8fad5b-d9cb-469f-a165-70867728950e";
  const linkAuth = (overrides: Record<string, unknown> = {}) => ({
    uid: "u1",
    token: { email: "student@example.com", email_verified: true, auth_time: now - 5, firebase: { sign_in_provider: "password" }, ...overrides },
  });

  it("accepts a fresh link sign-in for the address the link was sent to", () => {
    expect(checkRelayRequest(linkAuth(), { nonce, email: " Student@Example.com" }, now)).toEqual({ uid: "u1", nonce });
  });

  it.each([
    ["a signed-out caller", undefined, { nonce, email: "student@example.com" }, "unauthenticated"],
    ["no data", linkAuth(), null, "invalid-argument"],
    ["a nonce that walks the tree", linkAuth(), { nonce: "../enrollments/x", email: "student@example.com" }, "invalid-argument"],
    ["a nonce with a path separator", linkAuth(), { nonce: `${nonce}/token`, email: "student@example.com" }, "invalid-argument"],
    ["a nonce that is not version 4", linkAuth(), { nonce: "0f8fad5b-d9cb-169f-a165-70867728950e", email: "student@example.com" }, "invalid-argument"],
    ["a nonce that is a number", linkAuth(), { nonce: 42, email: "student@example.com" }, "invalid-argument"],
    ["no address", linkAuth(), { nonce }, "invalid-argument"],
    ["a custom-token sign-in", linkAuth({ firebase: { sign_in_provider: "custom" } }), { nonce, email: "student@example.com" }, "permission-denied"],
    ["an anonymous sign-in", linkAuth({ firebase: { sign_in_provider: "anonymous" } }), { nonce, email: "student@example.com" }, "permission-denied"],
    ["an unverified address", linkAuth({ email_verified: false }), { nonce, email: "student@example.com" }, "permission-denied"],
    ["another user's link", linkAuth(), { nonce, email: "other@example.com" }, "permission-denied"],
    ["a sign-in older than allowed", linkAuth({ auth_time: now - MAX_SIGN_IN_AGE_SECONDS - 1 }), { nonce, email: "student@example.com" }, "permission-denied"],
    ["a sign-in without its time", linkAuth({ auth_time: undefined }), { nonce, email: "student@example.com" }, "permission-denied"],
  ])("refuses %s", (_label, auth, data, code) => {
    let refusal: unknown;
    try {
      checkRelayRequest(auth, data, now);
    } catch (error) {
      refusal = error;
    }
    expect(refusal).toBeInstanceOf(RelayRefusal);
    expect((refusal as RelayRefusal).code).toBe(code);
  });
});

describe("completing a hand-over node", () => {
  it.each([
    ["pending", { status: "pending" }, { status: "complete", token: "T" }],
    ["absent", null, undefined],
    ["already complete", { status: "complete", token: "old" }, undefined],
    ["pending with extra fields", { status: "pending", token: "planted" }, undefined],
    ["a bare text", "pending", undefined],
  ])("%s", (_label, current, expected) => {
    expect(completePendingCallback(current, "T")).toEqual(expected);
  });
});

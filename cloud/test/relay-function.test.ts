// completeRelaySignIn called directly through the SDK, the way the relay page calls it:
// who may complete which hand-over node, and that a node is completed only once.

import { randomUUID } from "node:crypto";

import { ref, set } from "firebase/database";
import { describe, expect, it } from "vitest";

import { adminAuth, readNode } from "./support/admin.ts";
import {
  clientsClosedAfterEach,
  relayTarget,
  signInByEmailLink,
  signInWithToken,
  uniqueEmail,
  type StudentClient,
} from "./support/student-client.ts";


const client = clientsClosedAfterEach();


/** A desktop client's pending hand-over node, written as the app writes it (signed out). */
async function pendingNode(): Promise<string> {
  const nonce = randomUUID();
  await set(ref(client().database, `auth_callbacks/${nonce}`), { status: "pending" });
  return nonce;
}

/** A browser that has just completed the e-mailed link for `email` (for some nonce). */
async function linkSignedIn(email: string): Promise<StudentClient> {
  const browser = client();
  await signInByEmailLink(browser, email, relayTarget(randomUUID(), email));
  return browser;
}

describe("completeRelaySignIn", () => {
  it("delivers a token that signs in the very account that proved the address, once", async () => {
    const email = uniqueEmail("relay-once");
    const nonce = await pendingNode();
    const browser = await linkSignedIn(email);

    expect(await browser.call("completeRelaySignIn", { nonce, email })).toEqual({ delivered: true });
    const node = (await readNode(`auth_callbacks/${nonce}`)) as { status: string; token: string };
    expect(node).toEqual({ status: "complete", token: expect.any(String) });

    const app = client();
    await signInWithToken(app, node.token);
    expect(app.auth.currentUser?.uid).toBe(browser.auth.currentUser?.uid);
    expect(app.auth.currentUser?.email).toBe(email);

    // A second completion of the same node is refused and leaves the delivered token alone.
    await expect(browser.call("completeRelaySignIn", { nonce, email })).rejects.toMatchObject({ code: "functions/failed-precondition" });
    expect(await readNode(`auth_callbacks/${nonce}`)).toEqual(node);
  });

  it("is refused to a signed-out caller", async () => {
    const nonce = await pendingNode();
    await expect(client().call("completeRelaySignIn", { nonce, email: "student@example.com" })).rejects.toMatchObject({
      code: "functions/unauthenticated",
    });
    expect(await readNode(`auth_callbacks/${nonce}`)).toEqual({ status: "pending" });
  });

  it("is refused for a nonce that has no pending node, and writes nothing", async () => {
    const email = uniqueEmail("relay-unknown");
    const browser = await linkSignedIn(email);
    const nonce = randomUUID();
    await expect(browser.call("completeRelaySignIn", { nonce, email })).rejects.toMatchObject({
      code: "functions/failed-precondition",
      message: expect.stringContaining("unknown or was already completed"),
    });
    expect(await readNode(`auth_callbacks/${nonce}`)).toBeNull();
  });

  it("is refused for another user's link", async () => {
    const victim = uniqueEmail("relay-victim");
    const nonce = await pendingNode();
    const other = await linkSignedIn(uniqueEmail("relay-other"));
    await expect(other.call("completeRelaySignIn", { nonce, email: victim })).rejects.toMatchObject({
      code: "functions/permission-denied",
      message: expect.stringContaining("different e-mail address"),
    });
    expect(await readNode(`auth_callbacks/${nonce}`)).toEqual({ status: "pending" });
  });

  it("is refused to a caller who did not sign in by e-mail link", async () => {
    const email = uniqueEmail("relay-token");
    const user = await adminAuth().createUser({ email, emailVerified: true });
    const caller = client();
    await signInWithToken(caller, await adminAuth().createCustomToken(user.uid));
    const nonce = await pendingNode();
    await expect(caller.call("completeRelaySignIn", { nonce, email })).rejects.toMatchObject({ code: "functions/permission-denied" });
    expect(await readNode(`auth_callbacks/${nonce}`)).toEqual({ status: "pending" });
  });

  it.each([
    ["a path instead of a nonce", (_nonce: string) => "../enrollments/student@example,com"],
    ["a nonce with a child path", (nonce: string) => `${nonce}/token`],
    ["no nonce", (_nonce: string) => undefined],
  ])("is refused for %s, and nothing outside the node changes", async (_label, makeNonce) => {
    const email = uniqueEmail("relay-bad-nonce");
    const nonce = await pendingNode();
    const browser = await linkSignedIn(email);
    const rosterBefore = await readNode("enrollments");
    await expect(browser.call("completeRelaySignIn", { nonce: makeNonce(nonce), email })).rejects.toMatchObject({
      code: "functions/invalid-argument",
    });
    expect(await readNode(`auth_callbacks/${nonce}`)).toEqual({ status: "pending" });
    expect(await readNode("enrollments")).toEqual(rosterBefore);
  });
});

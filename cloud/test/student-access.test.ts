// getStudentAccess through the real SDK against the local cloud: the demo roster, callers
// signed in by e-mail link and by custom token, and a signed-out caller.

import { afterEach, describe, expect, it } from "vitest";

import { enrollmentKey } from "../functions/src/enrollment.js";
import { LOCAL_CLOUD_URLS } from "../../devcloud/config.ts";
import { adminAuth, writeNode } from "./support/admin.ts";
import { clientsClosedAfterEach, signInByEmailLink, signInWithToken, uniqueEmail } from "./support/student-client.ts";

const BROWSER_SIGN_IN_TARGET = LOCAL_CLOUD_URLS.relayPage;

const rosterEntriesToRemove: string[] = [];

const client = clientsClosedAfterEach();

afterEach(async () => {
  await Promise.all(rosterEntriesToRemove.splice(0).map((email) => writeNode(`enrollments/${enrollmentKey(email)}`, null)));
});

async function accessByEmailLink(email: string) {
  const student = client();
  await signInByEmailLink(student, email, BROWSER_SIGN_IN_TARGET);
  return student.call("getStudentAccess");
}

describe("getStudentAccess for students signed in by e-mail link", () => {
  it.each([
    ["an enrolled student gets their course list", "student@example.com", { enrolled: true, fullAccess: false, courseIds: ["python-live", "web-self-paced", "rust-draft"] }],
    ["full access", "admin@example.com", { enrolled: true, fullAccess: true, courseIds: [] }],
    ["an address typed in capitals", "Admin@Example.COM", { enrolled: true, fullAccess: true, courseIds: [] }],
    ["enrolled in no course yet", "newcomer@example.com", { enrolled: true, fullAccess: false, courseIds: [] }],
    ["one course only", "hybrid@example.com", { enrolled: true, fullAccess: false, courseIds: ["git-hybrid"] }],
    ["not enrolled", "stranger@example.com", { enrolled: false, fullAccess: false, courseIds: [] }],
  ])("%s (%s)", async (_label, email, expected) => {
    expect(await accessByEmailLink(email)).toEqual(expected);
  });

  it("reads a malformed roster entry without widening access", async () => {
    const email = uniqueEmail("malformed");
    rosterEntriesToRemove.push(email);
    await writeNode(`enrollments/${enrollmentKey(email)}`, { fullAccess: "yes", courseIds: { 0: "python-live", 1: 7, 2: "git-hybrid" } });
    expect(await accessByEmailLink(email)).toEqual({ enrolled: true, fullAccess: false, courseIds: ["python-live", "git-hybrid"] });
  });
});

describe("getStudentAccess for custom-token sign-ins", () => {
  it.each([
    ["counts a verified address", true, { enrolled: true, fullAccess: false, courseIds: ["web-self-paced"] }],
    ["ignores an address nobody verified", false, { enrolled: false, fullAccess: false, courseIds: [] }],
  ])("%s", async (_label, emailVerified, expected) => {
    const email = uniqueEmail("token");
    rosterEntriesToRemove.push(email);
    await writeNode(`enrollments/${enrollmentKey(email)}`, { courseIds: ["web-self-paced"] });
    const user = await adminAuth().createUser({ email, emailVerified });
    const student = client();
    await signInWithToken(student, await adminAuth().createCustomToken(user.uid));
    expect(await student.call("getStudentAccess")).toEqual(expected);
  });
});

describe("getStudentAccess for a signed-out caller", () => {
  it("is refused as unauthenticated", async () => {
    await expect(client().call("getStudentAccess")).rejects.toMatchObject({ code: "functions/unauthenticated" });
  });
});

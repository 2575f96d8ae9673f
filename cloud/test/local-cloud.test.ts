// The local cloud's own pieces: the seed data set, resetting it, the mailbox and the relay
// page's server, and the start-up port check.

import { randomUUID } from "node:crypto";
import { createServer } from "node:net";

import { sendSignInLinkToEmail } from "firebase/auth";
import { afterEach, describe, expect, inject, it } from "vitest";

import { LOCAL_CLOUD_URLS, PROJECT_ID } from "../../devcloud/config.ts";
import { localCloudRunning } from "../../devcloud/start.ts";
import { latestSignInLink, resetLocalData } from "../../devcloud/test-helpers.ts";
import { renderMailbox } from "../../devcloud/mailbox/mailbox-page.ts";
import { assertPortsFree } from "../../devcloud/port-check.ts";
import { SESSION_STALE_MS } from "../../model/live-nodes.ts";
import { adminAuth, readNode, writeNode } from "./support/admin.ts";
import { newStudentClient, relayTarget, uniqueEmail, type StudentClient } from "./support/student-client.ts";

const clients: StudentClient[] = [];
afterEach(async () => {
  await Promise.all(clients.splice(0).map((c) => c.close()));
});

async function firestoreDocument(path: string): Promise<Record<string, unknown> | null> {
  const name = `projects/${PROJECT_ID}/databases/(default)/documents/${path}`;
  const response = await fetch(`${LOCAL_CLOUD_URLS.firestore}/v1/projects/${PROJECT_ID}/databases/(default)/documents:batchGet`, {
    method: "POST",
    // The server's credential: the security rules do not bind it.
    headers: { authorization: "Bearer owner" },
    body: JSON.stringify({ documents: [name] }),
  });
  const [result] = (await response.json()) as { found?: { fields: Record<string, unknown> } }[];
  return result.found?.fields ?? null;
}

describe("the running local cloud", () => {
  it("is recognised as running, so suites reuse it", async () => {
    expect(await localCloudRunning()).toBe(true);
  });

  it("holds the demo data set: live session, catalogue and roster", async () => {
    const session = (await readNode("sessions/python-live")) as { live: boolean; started_at: number; cursor: string };
    expect(session).toMatchObject({ live: true, cursor: "python-live.0.1.0", activeLessonId: "py-variables" });
    expect(Date.now() - session.started_at).toBeLessThan(SESSION_STALE_MS);
    expect(await readNode("broadcasts/python-live/py-variables/current")).toMatchObject({ action: "code_snippet", language: "python" });
    expect(await readNode("enrollments/admin@example,com")).toEqual({ fullAccess: true });

    expect(await firestoreDocument("courses/web-self-paced")).toMatchObject({
      mode: { stringValue: "self_paced" },
      status: { stringValue: "published" },
    });
    expect(await firestoreDocument("courses/rust-draft")).toMatchObject({ status: { stringValue: "draft" } });
    expect(await firestoreDocument("courses/web-self-paced/lessons/html-basics/timeline/t000")).toMatchObject({
      offset_seconds: { integerValue: "0" },
    });
  });

  // A reset would pull the data from under whoever else is using a shared local cloud.
  it.skipIf(inject("localCloudShared"))("resets to the demo data set: written data, relay nodes and accounts are gone", async () => {
    await writeNode("questions/python-live/py-variables/q1", { text: "left over" });
    await writeNode(`auth_callbacks/${randomUUID()}`, { status: "pending" });
    await writeNode("sessions/python-live/live", false);
    await writeNode("enrollments/admin@example,com", null);
    const email = uniqueEmail("reset");
    await adminAuth().createUser({ email });

    await resetLocalData();

    expect(await readNode("questions")).toBeNull();
    expect(await readNode("auth_callbacks")).toBeNull();
    expect(await readNode("sessions/python-live/live")).toBe(true);
    expect(await readNode("enrollments/admin@example,com")).toEqual({ fullAccess: true });
    await expect(adminAuth().getUserByEmail(email)).rejects.toMatchObject({ code: "auth/user-not-found" });
  });
});

describe("the local mailbox", () => {
  it("lists a requested sign-in link, which leads to the relay page with its nonce", async () => {
    const email = uniqueEmail("mailbox");
    const nonce = randomUUID();
    const student = newStudentClient();
    clients.push(student);
    await sendSignInLinkToEmail(student.auth, email, { url: relayTarget(nonce, email), handleCodeInApp: true });

    const link = await latestSignInLink(email, nonce);
    expect(link).toBeDefined();
    const html = await (await fetch(LOCAL_CLOUD_URLS.mailbox)).text();
    expect(html).toContain(email);
    expect(html).toContain(`href="${link!.replaceAll("&", "&#38;")}"`);

    const redirect = await fetch(link!, { redirect: "manual" });
    const target = new URL(redirect.headers.get("location")!);
    expect(`${target.origin}${target.pathname}`).toBe(LOCAL_CLOUD_URLS.relayPage);
    expect(target.searchParams.get("nonce")).toBe(nonce);
    expect(target.searchParams.get("email")).toBe(email);
  });

  it.each([
    ["an address with markup", [{ email: "<script>x</script>@example.com", link: "http://127.0.0.1:9099/a?b=1&c=2", continueUrl: null }]],
    ["a link with quotes", [{ email: "a@example.com", link: 'http://127.0.0.1:9099/a?"onmouseover="x', continueUrl: null }]],
  ])("shows %s as text, never as markup", (_label, links) => {
    const html = renderMailbox(links, null);
    expect(html).not.toContain("<script>x");
    expect(html).not.toContain('"onmouseover');
  });
});

describe("the course site stand-in", () => {
  it.each([
    ["GET", "/auth-relay", 200],
    ["GET", "/assets/auth-relay.js", 200],
    ["GET", "/mailbox", 200],
    ["GET", "/elsewhere", 404],
    ["POST", "/auth-relay", 405],
    ["DELETE", "/mailbox", 405],
  ])("%s %s answers %i", async (method, path, status) => {
    expect((await fetch(`${LOCAL_CLOUD_URLS.site}${path}`, { method })).status).toBe(status);
  });

  it("serves the relay page without referrer, framing or outside scripts", async () => {
    const response = await fetch(LOCAL_CLOUD_URLS.relayPage);
    expect(response.headers.get("referrer-policy")).toBe("no-referrer");
    expect(response.headers.get("cache-control")).toBe("no-store");
    const policy = response.headers.get("content-security-policy") ?? "";
    expect(policy).toContain("script-src 'self'");
    expect(policy).toContain("frame-ancestors 'none'");
    expect(policy).toContain(`connect-src ${LOCAL_CLOUD_URLS.auth} ${LOCAL_CLOUD_URLS.functions}`);
  });
});

describe("starting a second local cloud", () => {
  it("fails at once, naming every port in the way", async () => {
    const blocker = createServer();
    await new Promise<void>((resolve) => blocker.listen(0, "127.0.0.1", resolve));
    const blockedPort = (blocker.address() as { port: number }).port;
    try {
      await expect(
        assertPortsFree("127.0.0.1", [
          { port: blockedPort, role: "test blocker" },
          { port: 5050, role: "relay page and mailbox" },
        ]),
      ).rejects.toThrow(`127.0.0.1:${blockedPort} (test blocker), 127.0.0.1:5050 (relay page and mailbox)`);
    } finally {
      blocker.close();
    }
  });
});

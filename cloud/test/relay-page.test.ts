// The whole relay sign-in: a desktop client (the real SDK in Node) opens its hand-over
// node and requests the e-mail; the student opens the e-mailed link in a browser
// (headless Chromium) where the relay page completes it; the client's listener receives
// the token and signs in. Also what the page shows when the hand-over cannot happen.

import { randomUUID } from "node:crypto";

import { signInWithCustomToken } from "firebase/auth";
import { onValue, ref, remove, set } from "firebase/database";
import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { LOCAL_CLOUD_URLS } from "../../devcloud/config.ts";
import { withTimeout } from "../../model/with-timeout.ts";
import { readNode } from "./support/admin.ts";
import { launchStudentBrowser, relayPageOutcome, type StudentBrowser } from "./support/browser.ts";
import {
  followSignInLink,
  clientsClosedAfterEach,
  relayTarget,
  requestSignInLink,
  uniqueEmail,
  type StudentClient,
} from "./support/student-client.ts";

let browser: StudentBrowser;

const client = clientsClosedAfterEach();

beforeAll(async () => {
  browser = await launchStudentBrowser();
});

afterAll(async () => {
  await browser?.close();
});


/** The desktop client's first steps: a pending node under a fresh nonce, then the e-mail. */
async function startDesktopSignIn(app: StudentClient, email: string): Promise<{ nonce: string; link: string }> {
  const nonce = randomUUID();
  await set(ref(app.database, `auth_callbacks/${nonce}`), { status: "pending" });
  const link = await requestSignInLink(app, email, relayTarget(nonce, email));
  return { nonce, link };
}

describe("relay sign-in through the browser", () => {
  it("hands the enrolled student's sign-in to the waiting client", async () => {
    const email = "student@example.com";
    const app = client();
    const nonce = randomUUID();
    const node = ref(app.database, `auth_callbacks/${nonce}`);
    await set(node, { status: "pending" });

    const seen: unknown[] = [];
    let stopListening = () => {};
    const delivered = new Promise<{ status: string; token: string }>((resolve) => {
      stopListening = onValue(node, (snapshot) => {
        const value = snapshot.val();
        seen.push(value);
        if (value?.status === "complete") resolve(value);
      });
    });

    const link = await requestSignInLink(app, email, relayTarget(nonce, email));
    const page = await browser.open(link);
    expect(await relayPageOutcome(page)).toEqual({
      state: "done",
      status: "You're signed in",
      detail: "Return to QLM Student: it continues on its own. You can close this tab.",
    });
    expect(page.url()).not.toContain("oobCode");

    const record = await withTimeout(delivered, 15_000, () => new Error("The token's delivery to the listener did not happen"));
    stopListening();
    expect(seen[0]).toEqual({ status: "pending" });
    expect(record).toEqual({ status: "complete", token: expect.any(String) });

    const credential = await signInWithCustomToken(app.auth, record.token);
    expect(credential.user.email).toBe(email);
    await remove(node);
    expect(await readNode(`auth_callbacks/${nonce}`)).toBeNull();

    expect(await app.call("getStudentAccess")).toEqual({
      enrolled: true,
      fullAccess: false,
      courseIds: ["python-live", "web-self-paced", "rust-draft"],
    });
  });

  it("asks for the address when the link carries none, then completes", async () => {
    const email = uniqueEmail("relay-ask");
    const { nonce, link } = await startDesktopSignIn(client(), email);
    const pageUrl = new URL(await followSignInLink(link));
    pageUrl.searchParams.delete("email");

    const page = await browser.open(pageUrl.toString());
    expect((await relayPageOutcome(page)).state).toBe("asking");
    await page.fill("#email-input", email.toUpperCase());
    await page.click('button[type="submit"]');
    await page.waitForSelector('body[data-state="done"], body[data-state="error"]', { timeout: 20_000 });
    expect((await relayPageOutcome(page)).state).toBe("done");
    expect(await readNode(`auth_callbacks/${nonce}`)).toEqual({ status: "complete", token: expect.any(String) });
  });

  it("completes a plain browser sign-in (a link without nonce)", async () => {
    const email = uniqueEmail("relay-browser");
    const link = await requestSignInLink(client(), email, `${LOCAL_CLOUD_URLS.relayPage}?email=${encodeURIComponent(email)}`);
    const page = await browser.open(link);
    expect(await relayPageOutcome(page)).toEqual({
      state: "done",
      status: "You're signed in",
      detail: `Signed in as ${email}. You can close this tab.`,
    });
  });

  it.each([
    {
      label: "a nonce with no pending node",
      prepare: async (email: string) => {
        const app = client();
        const nonce = randomUUID();
        const link = await requestSignInLink(app, email, relayTarget(nonce, email));
        return { nonce, pageUrl: await followSignInLink(link) };
      },
      expected: { state: "error", status: "Your sign-in could not be handed to QLM Student" },
      detail: "unknown or was already completed",
      nodeAfter: null,
    },
    {
      label: "a link whose address was changed to another user's",
      prepare: async (email: string) => {
        const { nonce, link } = await startDesktopSignIn(client(), email);
        const pageUrl = new URL(await followSignInLink(link));
        pageUrl.searchParams.set("email", "student@example.com");
        return { nonce, pageUrl: pageUrl.toString() };
      },
      expected: { state: "error", status: "Sign-in failed" },
      detail: "was not sent to student@example.com",
      nodeAfter: { status: "pending" },
    },
  ])("refuses $label and says why", async ({ prepare, expected, detail, nodeAfter }) => {
    const { nonce, pageUrl } = await prepare(uniqueEmail("relay-refused"));
    const outcome = await relayPageOutcome(await browser.open(pageUrl));
    expect(outcome).toMatchObject(expected);
    expect(outcome.detail).toContain(detail);
    expect(await readNode(`auth_callbacks/${nonce}`)).toEqual(nodeAfter);
  });

  it("refuses a link opened a second time and keeps the first token", async () => {
    const email = uniqueEmail("relay-twice");
    const { nonce, link } = await startDesktopSignIn(client(), email);
    const pageUrl = await followSignInLink(link);

    expect((await relayPageOutcome(await browser.open(pageUrl))).state).toBe("done");
    const first = await readNode(`auth_callbacks/${nonce}`);

    const again = await relayPageOutcome(await browser.open(pageUrl));
    expect(again).toMatchObject({ state: "error", status: "Sign-in failed" });
    expect(again.detail).toContain("expired or was already used");
    expect(await readNode(`auth_callbacks/${nonce}`)).toEqual(first);
  });

  it("tells a visitor without a link what the page is for", async () => {
    const outcome = await relayPageOutcome(await browser.open(LOCAL_CLOUD_URLS.relayPage));
    expect(outcome).toMatchObject({ state: "idle", status: "Nothing to sign in here" });
  });
});

// Sign-in in the real program against the local cloud: the relay sign-in with the link opened in
// the student's browser, the enrollment check, and what survives a restart (the sign-in, the theme).
// Screenshots of the sign-in screen in both themes are written to $QLM_E2E_SHOTS (default: a
// temporary folder, printed as a diagnostic).

import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";
import { By, Key, type WebDriver } from "selenium-webdriver";
import { DATABASE_NAMESPACE, LOCAL_CLOUD_URLS } from "../devcloud/config.ts";
import { startLocalCloud, type LocalCloud } from "../devcloud/start.ts";
import { startApp, waitInPage, type App } from "./harness.ts";
import { keepAsPreviousVersion, signInStores } from "./signin-stores.ts";
import {
  pageText,
  requestLink,
  screenshot,
  StudentBrowser,
  submitForLink,
  waitForSignInScreen,
  waitForText,
} from "./student.ts";

const ENROLLED = "student@example.com";
const NOT_ENROLLED = "stranger@example.com";
const NOT_ENROLLED_MESSAGE = "No enrollment found for this email. Please use the email address you purchased with.";

const DARK_TOKENS = {
  "--color-bg": "#0f0f14",
  "--color-surface": "#16161e",
  "--color-elevated": "#1e1e2a",
  "--color-border": "#252535",
  "--color-fg": "#e8e8f0",
  "--color-fg-secondary": "#a0a0b8",
  "--color-fg-muted": "#9090a8",
  "--color-teal": "#2dd4bf",
  "--color-teal-dim": "#2dd4bf14",
  "--color-teal-solid": "#2dd4bf",
  "--color-red": "#f87171",
  "--color-gold": "#fbbf24",
  "--color-orange": "#f97316",
  "--color-purple": "#a78bfa",
};
const LIGHT_TOKENS = {
  "--color-bg": "#f5f5f7",
  "--color-surface": "#fff",
  "--color-elevated": "#f0f0f2",
  "--color-border": "#d8d8e0",
  "--color-fg": "#1a1a2e",
  "--color-fg-secondary": "#4a4a60",
  "--color-fg-muted": "#64647c",
  "--color-teal": "#0e7168",
  "--color-teal-dim": "#0d948814",
  "--color-teal-solid": "#0d9488",
  "--color-red": "#b91c1c",
  "--color-gold": "#ab4f08",
  "--color-orange": "#b93e0b",
  "--color-purple": "#7c3aed",
};

async function relayNode(nonce: string): Promise<unknown> {
  const response = await fetch(`${LOCAL_CLOUD_URLS.database}/auth_callbacks/${nonce}.json?ns=${DATABASE_NAMESPACE}`, {
    headers: { authorization: "Bearer owner" },
  });
  assert.ok(response.ok, `reading the relay node answered HTTP ${response.status}`);
  return response.json();
}

async function tokensOfPage(driver: WebDriver): Promise<Record<string, string>> {
  return driver.executeScript<Record<string, string>>(
    `const style = getComputedStyle(document.documentElement);
     return Object.fromEntries(arguments[0].map((name) => [name, style.getPropertyValue(name).trim()]));`,
    Object.keys(DARK_TOKENS),
  );
}

/** The page's start-up marks, by name, once the first screen has been painted. */
async function startupMarks(driver: WebDriver, last = "qlm:screen-painted"): Promise<Record<string, number>> {
  await waitInPage(driver, `performance.getEntriesByName(${JSON.stringify(last)}, "mark").length > 0`, 60_000);
  return driver.executeScript<Record<string, number>>(
    `return Object.fromEntries(performance.getEntriesByType("mark").filter((m) => m.name.startsWith("qlm:")).map((m) => [m.name, m.startTime]));`,
  );
}

/** The first screen was mounted without a splash drawn before it, and was the first frame drawn. */
function assertNoSplashBefore(marks: Record<string, number>, screen: string): void {
  const mounted = marks["qlm:screen-mounted"];
  assert.ok(mounted !== undefined, `the ${screen} was mounted`);
  assert.ok(!("qlm:splash" in marks) || marks["qlm:splash"] > mounted, `no splash before the ${screen}: ${JSON.stringify(marks)}`);
  assert.ok(marks["qlm:first-frame"] >= mounted, `the ${screen} is the first frame drawn: ${JSON.stringify(marks)}`);
}

describe("sign-in in the real program", () => {
  let cloud: LocalCloud;
  let browser: StudentBrowser;
  const apps: App[] = [];

  const launch = async (dataHome?: string) => {
    const app = await startApp({ dataHome });
    apps.push(app);
    return app;
  };
  const stop = async (app: App) => {
    apps.splice(apps.indexOf(app), 1);
    await app.stop();
  };

  before(async () => {
    // Reuses a local cloud that is already running; only the seeded roster is relied on, so
    // nothing is reset under other users of the same local cloud.
    cloud = await startLocalCloud({ log: (line) => console.log(line) });
    browser = await StudentBrowser.launch();
  });

  after(async () => {
    for (const app of apps.splice(0)) await app.stop().catch(() => undefined);
    await browser?.close();
    await cloud?.stop();
  });

  test("the sign-in screen is the first screen drawn on a fresh data folder", async () => {
    const app = await launch();
    const { driver } = app;
    assertNoSplashBefore(await startupMarks(driver), "sign-in screen");
    await waitForSignInScreen(driver);
    await stop(app);
  });

  test("the sign-in screen in both themes", async (t) => {
    const app = await launch();
    const { driver } = app;
    await waitForSignInScreen(driver);

    assert.equal(await driver.executeScript("return document.documentElement.dataset.theme"), "dark");
    assert.equal(await driver.executeScript('return localStorage.getItem("qlm_theme")'), null);
    assert.deepEqual(await tokensOfPage(driver), DARK_TOKENS);
    const text = await pageText(driver);
    for (const line of ["Quillmont", "Student Portal", "Sign in", "No password needed — we'll email you a link.", "Send Sign-In Link"]) {
      assert.ok(text.includes(line), `the screen shows "${line}"`);
    }
    // The window itself never scrolls.
    assert.equal(await driver.executeScript("return getComputedStyle(document.body).overflow"), "hidden");
    t.diagnostic(`dark: ${await screenshot(driver, "signin-dark")}`);

    // Mark the old document so the wait below cannot match it before the reload replaces it.
    await driver.executeScript('window.__beforeReload = true; localStorage.setItem("qlm_theme", "light"); location.reload();');
    await waitInPage(driver, "!window.__beforeReload && document.readyState === 'complete'");
    await waitForSignInScreen(driver);
    assert.equal(await driver.executeScript("return document.documentElement.dataset.theme"), "light");
    assert.deepEqual(await tokensOfPage(driver), LIGHT_TOKENS);
    // The near-black text on the teal button is the same in both themes.
    assert.equal(
      await driver.executeScript('return getComputedStyle(document.querySelector("button[type=submit]")).color'),
      "rgb(15, 15, 20)",
    );
    t.diagnostic(`light: ${await screenshot(driver, "signin-light")}`);
    await stop(app);
  });

  describe("an enrolled student", () => {
    let dataHome: string;
    let app: App;

    test("signs in through the relay and lands on the router", async (t) => {
      app = await launch();
      dataHome = app.dataHome;
      const { driver } = app;
      await waitForSignInScreen(driver);

      // Key by key, with spaces around the address, capitals, and "Example" cut and pasted back
      // into the middle: the field must keep every keystroke where the caret was.
      const fieldValue = () => driver.executeScript<string>('return document.querySelector("input[type=email]").value');
      const link = await submitForLink(driver, ENROLLED, async () => {
        const field = driver.findElement(By.css('input[type="email"]'));
        await field.sendKeys("Example");
        await field.sendKeys(Key.CONTROL, "a", Key.NULL);
        await field.sendKeys(Key.CONTROL, "x", Key.NULL);
        assert.equal(await fieldValue(), "");
        await field.sendKeys("  Student@.COM ");
        // An e-mail field reports its text without the surrounding spaces.
        assert.equal(await fieldValue(), "Student@.COM");
        for (let i = 0; i < ".COM ".length; i++) await field.sendKeys(Key.ARROW_LEFT);
        await field.sendKeys(Key.CONTROL, "v", Key.NULL);
        assert.equal(await fieldValue(), "Student@Example.COM");
      });
      t.diagnostic(`card: ${await screenshot(driver, "signin-card-dark")}`);
      const target = new URL(new URL(link).searchParams.get("continueUrl")!);
      assert.equal(`${target.origin}${target.pathname}`, LOCAL_CLOUD_URLS.relayPage);
      // Requested in normalised form, shown as typed.
      assert.equal(target.searchParams.get("email"), ENROLLED);
      assert.ok((await pageText(driver)).includes("Click the link sent to Student@Example.COM — you'll be signed in automatically."));
      assert.equal(await driver.executeScript('return localStorage.getItem("qlm_signin_email")'), ENROLLED);
      const nonce = target.searchParams.get("nonce")!;
      assert.match(nonce, /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
      assert.deepEqual(await relayNode(nonce), { status: "pending" });

      assert.match(await browser.openLink(link), /^done/);
      await waitForText(driver, "Sign out");
      assert.ok((await pageText(driver)).includes(ENROLLED));
      assert.equal(await driver.executeScript("return location.pathname"), "/");
      // The hand-over node is removed once the token has been used.
      assert.equal(await relayNode(nonce), null);
    });

    test("stays signed in across a restart of the program", async () => {
      assert.ok(app, "signed in by the previous test");
      await stop(app);
      app = await launch(dataHome);
      await waitForText(app.driver, "Sign out");
      assert.ok((await pageText(app.driver)).includes(ENROLLED));
      // The lobby is the first frame, its cards filled in once the enrollment check is done.
      assertNoSplashBefore(await startupMarks(app.driver, "qlm:courses-painted"), "lobby");
    });

    test("a student signed in by the previous version's IndexedDB store is still signed in after the update", async () => {
      const { driver } = app;
      await waitForText(driver, "Sign out");
      await keepAsPreviousVersion(driver);
      await stop(app);

      app = await launch(dataHome);
      await waitForText(app.driver, "Sign out");
      assert.ok((await pageText(app.driver)).includes(ENROLLED));
      await startupMarks(app.driver, "qlm:courses-painted");
      // Kept in local storage from now on, with the store beside it as the durable copy.
      assert.deepEqual(await signInStores(app.driver), { record: ENROLLED, marker: "kept", indexedDbStore: true });
    });

    test("keeps the chosen theme across a restart", async () => {
      const { driver } = app;
      await waitForText(driver, "Sign out");
      assert.equal(await driver.executeScript("return document.documentElement.dataset.theme"), "dark");
      await driver.findElement(By.css('button[title="Switch to light mode"]')).click();
      assert.equal(await driver.executeScript("return document.documentElement.dataset.theme"), "light");
      assert.equal(await driver.executeScript('return localStorage.getItem("qlm_theme")'), "light");

      await stop(app);
      app = await launch(dataHome);
      await waitForText(app.driver, "Sign out");
      assert.equal(await app.driver.executeScript("return document.documentElement.dataset.theme"), "light");
      assert.ok(await app.driver.findElement(By.css('button[title="Switch to dark mode"]')));

      // Signing out goes back through the splash to the sign-in screen, and takes the kept copy
      // along: the next start is signed out too.
      await app.driver.findElement(By.xpath('//button[normalize-space()="Sign out"]')).click();
      await waitForSignInScreen(app.driver);
      await waitInPage(app.driver, `localStorage.getItem("qlm_signin_store") === "local"`);
      await stop(app);
      app = await launch(dataHome);
      await waitForSignInScreen(app.driver);
      assert.ok(!(await pageText(app.driver)).includes("Sign out"));
      await stop(app);
    });
  });

  test("a student without an enrollment is signed out with the enrollment message", async (t) => {
    const app = await launch();
    const { driver } = app;
    await waitForSignInScreen(driver);
    const link = await requestLink(driver, NOT_ENROLLED, NOT_ENROLLED);
    assert.match(await browser.openLink(link), /^done/);

    await waitForText(driver, NOT_ENROLLED_MESSAGE);
    // Back on the form, not the card, and never in the lobby.
    await waitForSignInScreen(driver);
    const text = await pageText(driver);
    assert.ok(!text.includes("Check your email"));
    assert.ok(!text.includes("Sign out"));
    t.diagnostic(`not enrolled: ${await screenshot(driver, "signin-not-enrolled-dark")}`);
    await stop(app);
  });
});

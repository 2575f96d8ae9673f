// The live classroom in the real program against the local cloud. The test plays the instructor's
// side: it writes the session and broadcast nodes with the local cloud's admin access, and the
// student's client follows. The stream frame cannot load without a network; the journeys check its
// address, not its content. Screenshots of each layout mode in both themes go to $QLM_E2E_SHOTS
// (default: a temporary folder, printed as a diagnostic).

import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";
import { By, type WebDriver } from "selenium-webdriver";
import { DATABASE_NAMESPACE } from "../devcloud/config.ts";
import { LOCAL_CLOUD_URLS, startLocalCloud, type LocalCloud } from "../devcloud/local-cloud.ts";
import { LIVE_COURSE_ID } from "../devcloud/seed/catalogue.ts";
import { liveNodes } from "../devcloud/seed/live.ts";
import { startApp, waitInPage, type App } from "./harness.ts";
import { screenshot, signInStudent, StudentBrowser, waitForText } from "./student.ts";

const COURSE = LIVE_COURSE_ID;
const STREAM = "M7lc1UVf-VE";
const ADMIN = { authorization: "Bearer owner" };

async function writeNode(path: string, value: unknown): Promise<void> {
  const url = `${LOCAL_CLOUD_URLS.database}/${path}.json?ns=${DATABASE_NAMESPACE}`;
  const response = await fetch(url, value === null ? { method: "DELETE", headers: ADMIN } : { method: "PUT", headers: ADMIN, body: JSON.stringify(value) });
  if (!response.ok) throw new Error(`Writing ${path} answered HTTP ${response.status}: ${await response.text()}`);
}

/** The instructor's session at lesson.step.action of the live course. */
async function goLive(lesson: number, step: number, action = 0, extra: Record<string, unknown> = {}): Promise<void> {
  const lessonIds = ["py-variables", "py-loops"];
  await writeNode(`sessions/${COURSE}`, {
    live: true,
    cursor: `${COURSE}.${lesson}.${step}.${action}`,
    activeLessonId: lessonIds[lesson],
    activeStepId: "",
    stream_id: STREAM,
    started_at: Date.now() - 60_000,
    ...extra,
  });
}

const broadcast = (lessonId: string, action: Record<string, unknown> | null) => writeNode(`broadcasts/${COURSE}/${lessonId}/current`, action);

const streamSrc = (driver: WebDriver) =>
  driver.executeScript<string | null>(`return document.querySelector('iframe[title="Live stream"]')?.getAttribute("src") ?? null;`);

const streamUrl = (reload: number) =>
  `https://www.youtube.com/embed/${STREAM}?autoplay=1&controls=0&rel=0&modestbranding=1&disablekb=1&iv_load_policy=3&enablejsapi=1&_r=${reload}`;

async function setTheme(driver: WebDriver, theme: "dark" | "light"): Promise<void> {
  const current = await driver.executeScript<string>(`return document.documentElement.dataset.theme;`);
  if (current !== theme) await driver.findElement(By.css('button[aria-label^="Switch to"]')).click();
  await waitInPage(driver, `document.documentElement.dataset.theme === ${JSON.stringify(theme)}`);
}

describe("live classroom in the real program", () => {
  let cloud: LocalCloud;
  let browser: StudentBrowser;
  let app: App;
  let driver: WebDriver;

  before(async () => {
    cloud = await startLocalCloud({ log: (line) => console.log(line) });
    await writeNode(`sessions/${COURSE}`, { live: false });
    browser = await StudentBrowser.launch();
    app = await startApp();
    driver = app.driver;
    await signInStudent(app, browser, "student@example.com");
  });

  after(async () => {
    await app?.stop().catch(() => undefined);
    await browser?.close();
    const seeded = liveNodes(Date.now());
    await writeNode(`sessions/${COURSE}`, seeded.sessions[COURSE]).catch(() => undefined);
    await writeNode(`broadcasts/${COURSE}`, seeded.broadcasts[COURSE]).catch(() => undefined);
    await cloud?.stop();
  });

  test("the waiting screen gives way to the live screen when the class goes live", async (t) => {
    await driver.executeScript("location.assign(arguments[0]);", `/courses/${COURSE}/live`);
    await waitForText(driver, "Waiting for the instructor to start the session…");
    await waitForText(driver, "Python Foundations (Live)");
    t.diagnostic(`waiting screen: ${await screenshot(driver, "classroom-waiting-dark")}`);

    await goLive(0, 1);
    await waitForText(driver, "LIVE");
    await waitForText(driver, "Variables and types");
    assert.equal(await streamSrc(driver), streamUrl(0));
    t.diagnostic(`lesson mode: ${await screenshot(driver, "classroom-lesson-dark")}`);
  });
});

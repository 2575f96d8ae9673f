// A live class when the cloud goes away and comes back, in the real program against the local
// cloud, which cuts the student's connections or takes their course access away on demand
// (e2e/cloud-faults.ts). The student is told while the class cannot be reached, and then follows
// the class again without a reload; a program started during a cut fills in once it ends.

import assert from "node:assert/strict";
import { before, describe, test } from "node:test";
import type { WebDriver } from "selenium-webdriver";
import { LIVE_COURSE_ID } from "../devcloud/seed/catalogue.ts";
import { stepButton, waitForGuide } from "./classroom-page.ts";
import { cutNetwork, cutOver, setCourseAccess } from "./cloud-faults.ts";
import { useSignedInProgram } from "./fixture.ts";
import { navigateTo, waitInPage, type App } from "./harness.ts";
import { restoreSeededBroadcasts, writeLiveSessionAt, writeSession } from "./instructor.ts";
import { waitForText } from "./student.ts";

const STUDENT = "student@example.com";
const COURSE = LIVE_COURSE_ID;
const LESSON_IDS = ["py-variables", "py-loops"];
// Long enough for the page to notice and say so on a busy machine; the client's own retries then
// take up to several seconds more once the cut ends.
const CUT_MS = 20_000;
const AFTER_CUT_MS = 60_000;

const instructorAt = (lesson: number, step: number) => writeLiveSessionAt(COURSE, LESSON_IDS, { lesson, step }, null);

/** Page expression: what the live pill says ("live" or "reconnecting"), or null without one. */
const LIVE_PILL = `document.querySelector("[data-live-pill]")?.dataset.livePill ?? null`;

async function openClassroom(driver: WebDriver): Promise<void> {
  await navigateTo(driver, `/courses/${COURSE}/live`);
  await waitInPage(driver, `${LIVE_PILL} === "live"`, 30_000);
  // Marks this page: a reload would lose the mark.
  await driver.executeScript("window.__qlmSamePage = true;");
}

async function assertSamePage(driver: WebDriver): Promise<void> {
  assert.equal(await driver.executeScript("return window.__qlmSamePage === true;"), true, "the page was never reloaded");
}

describe("a live class across connection faults, in the real program", () => {
  const program = useSignedInProgram({
    student: STUDENT,
    restoreCourses: [COURSE],
    beforeProgram: async (defer) => {
      defer(() => setCourseAccess(STUDENT, COURSE, true));
      await restoreSeededBroadcasts(COURSE);
      await instructorAt(0, 1);
    },
  });
  let app: App;
  let driver: WebDriver;

  before(async () => {
    ({ app } = program);
    driver = app.driver;
  });

  test("a network cut in the live classroom: Reconnecting…, then the instructor is followed again without a reload", async () => {
    await instructorAt(0, 1);
    await openClassroom(driver);
    await waitForGuide(driver, { counter: "Step 2 / 3", status: "You are on the live step" });

    const until = await cutNetwork(CUT_MS);
    await waitInPage(driver, `${LIVE_PILL} === "reconnecting"`, CUT_MS);
    await waitForText(driver, "Reconnecting…");
    assert.equal(
      await driver.executeScript(`return document.querySelector("[data-live-pill]").closest('[aria-live="polite"]') !== null;`),
      true,
      "the pill is announced politely",
    );
    // The class goes on meanwhile.
    await instructorAt(0, 2);
    await cutOver(until);

    await waitInPage(driver, `${LIVE_PILL} === "live"`, AFTER_CUT_MS);
    await waitForGuide(driver, { counter: "Step 3 / 3", status: "You are on the live step" }, AFTER_CUT_MS);
    // The instructor's next move after the cut.
    await instructorAt(1, 0);
    await waitForGuide(driver, { counter: "Step 1 / 2", status: "You are on the live step" });
    await assertSamePage(driver);
  });

  test("a network cut while reviewing an earlier step: the student stays in review and sees where the instructor is", async () => {
    await instructorAt(0, 1);
    await openClassroom(driver);
    await waitForGuide(driver, { counter: "Step 2 / 3", status: "You are on the live step" });
    await stepButton(driver, "01").click();
    await waitForGuide(driver, { counter: "Step 1 / 3", pill: "review mode", status: "Instructor is on step 2" });

    const until = await cutNetwork(CUT_MS);
    await waitInPage(driver, `${LIVE_PILL} === "reconnecting"`, CUT_MS);
    await instructorAt(0, 2);
    await cutOver(until);

    await waitInPage(driver, `${LIVE_PILL} === "live"`, AFTER_CUT_MS);
    await waitForGuide(driver, { counter: "Step 1 / 3", pill: "review mode", status: "Instructor is on step 3" }, AFTER_CUT_MS);
    await assertSamePage(driver);
  });

  test("a refused session listen (access taken away and given back): the student is told, then the view recovers by itself", async () => {
    await instructorAt(0, 1);
    await openClassroom(driver);
    await waitForGuide(driver, { counter: "Step 2 / 3", status: "You are on the live step" });

    await setCourseAccess(STUDENT, COURSE, false);
    await waitForText(driver, "Can't reach the class — trying again");
    await setCourseAccess(STUDENT, COURSE, true);
    await waitInPage(driver, `!document.body.innerText.includes("Can't reach the class — trying again")`, 30_000);

    await instructorAt(0, 2);
    await waitForGuide(driver, { counter: "Step 3 / 3", status: "You are on the live step" });
    assert.equal(await driver.executeScript("return location.pathname;"), `/courses/${COURSE}/live`);
    await assertSamePage(driver);
  });

  test("the lobby's live badge follows the class again after a cut, with one quiet line meanwhile", async () => {
    await instructorAt(0, 0);
    await navigateTo(driver, "/");
    await waitForText(driver, "LIVE — Join");

    const until = await cutNetwork(CUT_MS);
    await waitForText(driver, "Reconnecting…", CUT_MS);
    assert.equal(
      await driver.executeScript(`return document.querySelector("[data-connection-line]").closest('[aria-live="polite"]') !== null;`),
      true,
      "the line is announced politely",
    );
    await writeSession(COURSE, { live: false });
    await cutOver(until);

    await waitForText(driver, "Not started", AFTER_CUT_MS);
    await waitInPage(driver, `!document.querySelector("[data-connection-line]")`, AFTER_CUT_MS);
    await instructorAt(0, 0);
    await waitForText(driver, "LIVE — Join");
  });

  test("a program started during a cut shows the lobby with the line, and fills in when the cut ends", async () => {
    await app.stop();
    await instructorAt(0, 0);
    // Long enough to cover the program's start on a busy machine.
    const until = await cutNetwork(60_000);
    app = await program.restart();
    driver = app.driver;
    await waitForText(driver, "Sign out", 60_000);
    await waitForText(driver, "Reconnecting…", Math.max(until - Date.now(), 1));
    assert.equal(await driver.executeScript(`return document.body.innerText.includes("LIVE — Join");`), false);
    await cutOver(until);

    await waitForText(driver, "Python Foundations (Live)", AFTER_CUT_MS);
    await waitForText(driver, "LIVE — Join", AFTER_CUT_MS);
    await waitInPage(driver, `!document.querySelector("[data-connection-line]")`, AFTER_CUT_MS);
  });
});

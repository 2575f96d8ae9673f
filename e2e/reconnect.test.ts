// A live class when the cloud goes away and comes back, in the real program against the local
// cloud, which cuts the student's connections (with a word, or silently), or takes their course
// access away, on demand (e2e/cloud-faults.ts). The student is told while the class cannot be
// reached, and then follows the class again without a reload; a program started during a cut keeps
// its student and fills in once it ends. Each cut is ended as soon as the journey has seen what it
// came for, so the journey waits only as long as the behaviour takes.

import assert from "node:assert/strict";
import { afterEach, before, describe, test } from "node:test";
import type { WebDriver } from "selenium-webdriver";
import { LIVE_COURSE_ID } from "../devcloud/seed/catalogue.ts";
import { stepButton, waitForGuide } from "./classroom-page.ts";
import { cutNetwork, cutOver, cutSilently, endCuts, setCourseAccess } from "./cloud-faults.ts";
import { useSignedInProgram } from "./fixture.ts";
import { navigateTo, waitInPage, type App } from "./harness.ts";
import { restoreSeededBroadcasts, writeLiveSessionAt, writeSession } from "./instructor.ts";
import { waitForText } from "./student.ts";

const STUDENT = "student@example.com";
const COURSE = LIVE_COURSE_ID;
const LESSON_IDS = ["py-variables", "py-loops"];
/** Longer than any journey waits within a cut: the journey ends each cut itself. */
const UNTIL_ENDED_MS = 120_000;
/** Time enough on a busy machine for the page to come back once the cloud answers. */
const BACK_MS = 30_000;

const instructorAt = (lesson: number, step: number) => writeLiveSessionAt(COURSE, LESSON_IDS, { lesson, step }, null);
const pause = (ms: number) => new Promise((r) => setTimeout(r, ms));
const seconds = (since: number) => `${((Date.now() - since) / 1000).toFixed(1)} s`;

/** Page expression: what the live pill says ("live" or "reconnecting"), or null without one. */
const LIVE_PILL = `(document.querySelector("[data-live-pill]")?.dataset.livePill ?? null)`;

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
  // A test that fails within a cut leaves none for the next.
  afterEach(() => endCuts());

  test("a network cut in the live classroom: Reconnecting…, then the instructor is followed again without a reload", async () => {
    await instructorAt(0, 1);
    await openClassroom(driver);
    await waitForGuide(driver, { counter: "Step 2 / 3", status: "You are on the live step" });

    await cutNetwork(UNTIL_ENDED_MS);
    await waitInPage(driver, `${LIVE_PILL} === "reconnecting"`, BACK_MS);
    await waitForText(driver, "Reconnecting…");
    assert.equal(
      await driver.executeScript(`return document.querySelector("[data-live-pill]").closest('[aria-live="polite"]') !== null;`),
      true,
      "the pill is announced politely",
    );
    // The class goes on meanwhile.
    await instructorAt(0, 2);
    await endCuts();

    await waitInPage(driver, `${LIVE_PILL} === "live"`, BACK_MS);
    await waitForGuide(driver, { counter: "Step 3 / 3", status: "You are on the live step" }, BACK_MS);
    // The instructor's next move after the cut.
    await instructorAt(1, 0);
    await waitForGuide(driver, { counter: "Step 1 / 2", status: "You are on the live step" });
    await assertSamePage(driver);
  });

  test("a silent cut in the live classroom (nothing closed, nothing answered): noticed, shown, recovered, and the next move followed", async (t) => {
    await instructorAt(0, 1);
    await openClassroom(driver);
    await waitForGuide(driver, { counter: "Step 2 / 3", status: "You are on the live step" });

    const cutAt = Date.now();
    await cutSilently(UNTIL_ENDED_MS);
    // Noticed by the page's own round trip: the library itself would go on saying "connected".
    await waitInPage(driver, `${LIVE_PILL} === "reconnecting"`, 40_000);
    t.diagnostic(`silent cut shown after ${seconds(cutAt)}`);
    await instructorAt(0, 2);
    const answeringAt = Date.now();
    await endCuts();

    await waitForGuide(driver, { counter: "Step 3 / 3", status: "You are on the live step" }, BACK_MS);
    t.diagnostic(`followed ${seconds(answeringAt)} after the cloud answered again`);
    await waitInPage(driver, `${LIVE_PILL} === "live"`, BACK_MS);
    await instructorAt(1, 0);
    await waitForGuide(driver, { counter: "Step 1 / 2", status: "You are on the live step" });
    await assertSamePage(driver);
  });

  test("two cuts 10 s apart, then the instructor moves as the cloud answers: followed within a few seconds", async (t) => {
    await instructorAt(0, 1);
    await openClassroom(driver);
    await waitForGuide(driver, { counter: "Step 2 / 3", status: "You are on the live step" });

    // As long as the outages in which the fault was found: the database library's own wait
    // between attempts grows through them and, 10 s apart, is not reset in between.
    const CUT_MS = 27_000;
    await cutOver(await cutNetwork(CUT_MS));
    await waitInPage(driver, `${LIVE_PILL} === "live"`, BACK_MS);
    await pause(10_000);
    const until = await cutNetwork(CUT_MS);
    await waitInPage(driver, `${LIVE_PILL} === "reconnecting"`, BACK_MS);
    await cutOver(until);
    await instructorAt(0, 2);
    const answeringAt = Date.now();
    // A view that waits out the library's back-off after its second outage took 9–22 s here.
    await waitForGuide(driver, { counter: "Step 3 / 3", status: "You are on the live step" }, 6_000);
    t.diagnostic(`followed ${seconds(answeringAt)} after the cloud answered again`);
    await assertSamePage(driver);
  });

  test("a network cut while reviewing an earlier step: the student stays in review and sees where the instructor is", async () => {
    await instructorAt(0, 1);
    await openClassroom(driver);
    await waitForGuide(driver, { counter: "Step 2 / 3", status: "You are on the live step" });
    await stepButton(driver, "01").click();
    await waitForGuide(driver, { counter: "Step 1 / 3", pill: "review mode", status: "Instructor is on step 2" });

    await cutNetwork(UNTIL_ENDED_MS);
    await waitInPage(driver, `${LIVE_PILL} === "reconnecting"`, BACK_MS);
    await instructorAt(0, 2);
    await endCuts();

    await waitInPage(driver, `${LIVE_PILL} === "live"`, BACK_MS);
    await waitForGuide(driver, { counter: "Step 1 / 3", pill: "review mode", status: "Instructor is on step 3" }, BACK_MS);
    await assertSamePage(driver);
  });

  test("access taken away during the class: the student is sent to the lobby, which says why, never a connection problem", async () => {
    await instructorAt(0, 1);
    await openClassroom(driver);
    await waitForGuide(driver, { counter: "Step 2 / 3", status: "You are on the live step" });
    // Remembers whether the view ever spoke of the class as unreachable.
    await driver.executeScript(
      `window.__qlmSaidUnreachable = false;
       new MutationObserver(() => {
         if (document.body.innerText.includes("Can't reach the class")) window.__qlmSaidUnreachable = true;
       }).observe(document.body, { subtree: true, childList: true, characterData: true });`,
    );

    await setCourseAccess(STUDENT, COURSE, false);
    await waitForText(driver, "Your access to this course has ended: Python Foundations (Live).");
    assert.equal(await driver.executeScript("return location.pathname;"), "/");
    assert.equal(await driver.executeScript("return window.__qlmSaidUnreachable;"), false, "the ended access was never shown as a connection problem");
    await setCourseAccess(STUDENT, COURSE, true);
  });

  test("the lobby's live badge follows the class again after a cut, with one quiet line meanwhile", async () => {
    await instructorAt(0, 0);
    await navigateTo(driver, "/");
    await waitForText(driver, "LIVE — Join");

    await cutNetwork(UNTIL_ENDED_MS);
    await waitForText(driver, "Reconnecting…", BACK_MS);
    assert.equal(
      await driver.executeScript(`return document.querySelector("[data-connection-line]").closest('[aria-live="polite"]') !== null;`),
      true,
      "the line is announced politely",
    );
    await writeSession(COURSE, { live: false });
    await endCuts();

    await waitForText(driver, "Not started", BACK_MS);
    await waitInPage(driver, `!document.querySelector("[data-connection-line]")`, BACK_MS);
    await instructorAt(0, 0);
    await waitForText(driver, "LIVE — Join");
  });

  test("a remembered student started during a cut (the access check unanswered too) is kept: the lobby with the line, filled in when the cut ends", async () => {
    await app.stop();
    await instructorAt(0, 0);
    await cutNetwork(UNTIL_ENDED_MS);
    app = await program.restart();
    driver = app.driver;
    await waitForText(driver, "Sign out", 60_000);
    await waitForText(driver, "Reconnecting…", BACK_MS);
    assert.equal(await driver.executeScript(`return document.body.innerText.includes("LIVE — Join");`), false);
    await endCuts();

    await waitForText(driver, "Python Foundations (Live)", BACK_MS);
    await waitForText(driver, "LIVE — Join", BACK_MS);
    await waitInPage(driver, `!document.querySelector("[data-connection-line]")`, BACK_MS);
  });
});

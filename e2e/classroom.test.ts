// The live classroom in the real program against the local cloud. The test plays the instructor's
// side: it writes the session and broadcast nodes with the local cloud's admin access, and the
// student's client follows. The stream frame cannot load without a network; the journeys check its
// address, not its content. Screenshots of each layout mode in both themes go to $QLM_E2E_SHOTS
// (default: a temporary folder, printed as a diagnostic).

import assert from "node:assert/strict";
import { before, describe, test, type TestContext } from "node:test";
import { By, Key, type WebDriver } from "selenium-webdriver";
import { LIVE_COURSE_ID } from "../devcloud/seed/catalogue.ts";
import { formatCursor } from "../model/cursor.ts";
import { useSignedInProgram } from "./fixture.ts";
import { navigateTo, waitInPage } from "./harness.ts";
import { readQuestions, restoreSeededBroadcasts, writeBroadcast, writeLiveSessionAt, writeSession } from "./instructor.ts";
import { stepButton, stepGuide, waitForGuide } from "./classroom-page.ts";
import { assertTabReachesEveryControl } from "./keyboard.ts";
import type { MessagesStandIn } from "./messages-api.ts";
import { screenshot, waitForText } from "./student.ts";
import { PROMPT, SCREEN_ROWS, screenRows, typeInTerminal, waitForLastRow } from "./terminal-page.ts";

const COURSE = LIVE_COURSE_ID;
const LESSON_IDS = ["py-variables", "py-loops"];
const STREAM = "M7lc1UVf-VE";

/** The instructor's session at lesson.step.action of the live course. */
async function instructorAt(lesson: number, step: number, action = 0, stream: string | null = STREAM): Promise<void> {
  await writeLiveSessionAt(COURSE, LESSON_IDS, { lesson, step, action }, stream);
}

const broadcast = (lesson: number, step: number, action: number, record: Record<string, unknown>) =>
  writeBroadcast(COURSE, LESSON_IDS[lesson], { ...record, cursor: formatCursor(COURSE, lesson, step, action) });

const streamUrl = (reload: number) =>
  `https://www.youtube.com/embed/${STREAM}?autoplay=1&controls=0&rel=0&modestbranding=1&disablekb=1&iv_load_policy=3&enablejsapi=1&_r=${reload}`;

/** Page expression: the stream frame's address, or null. */
const STREAM_SRC = `document.querySelector('iframe[title="Live stream"]')?.getAttribute("src") ?? null`;

async function waitForStream(driver: WebDriver, reload: number): Promise<void> {
  await waitInPage(driver, `${STREAM_SRC} === ${JSON.stringify(streamUrl(reload))}`);
}

const button = (driver: WebDriver, label: string) => driver.findElement(By.css(`button[aria-label="${label}"]`));

const lessonRow = (driver: WebDriver, title: string) => driver.findElement(By.xpath(`//li/button[.//span[text()="${title}"]]`));
const textButton = (driver: WebDriver, text: string) => driver.findElement(By.xpath(`//button[normalize-space()="${text}"]`));

async function pressedMode(driver: WebDriver): Promise<string | null> {
  return driver.executeScript<string | null>(
    `return document.querySelector('[aria-label="Layout"] button[aria-pressed="true"]')?.getAttribute("aria-label") ?? null;`,
  );
}

async function waitForMode(driver: WebDriver, label: string): Promise<void> {
  await waitInPage(driver, `document.querySelector('[aria-label="Layout"] button[aria-pressed="true"]')?.getAttribute("aria-label") === ${JSON.stringify(label)}`);
}

/** Asks the terminal column's shell for its process id. */
async function shellPid(driver: WebDriver): Promise<number> {
  await waitForLastRow(driver, PROMPT);
  const before = (await screenRows(driver)).filter((r) => /^shell-pid-\d+$/.test(r)).length;
  await typeInTerminal(driver, "echo shell-pid-$$", Key.ENTER);
  // Waits for a new answer line: an earlier call may have left its own on screen.
  const row = await waitInPage<string>(
    driver,
    `(${SCREEN_ROWS}).filter((r) => /^shell-pid-\\d+$/.test(r))[${before}]`,
  );
  return Number(row.slice("shell-pid-".length));
}

function isRunning(pid: number): boolean {
  try {
    process.kill(pid, 0);
    return true;
  } catch {
    return false;
  }
}

async function waitUntilGone(pid: number): Promise<void> {
  const deadline = Date.now() + 10_000;
  while (isRunning(pid) && Date.now() < deadline) await new Promise((r) => setTimeout(r, 100));
  assert.ok(!isRunning(pid), `shell ${pid} still runs`);
}

async function setTheme(driver: WebDriver, theme: "dark" | "light"): Promise<void> {
  const current = await driver.executeScript<string>(`return document.documentElement.dataset.theme ?? "dark";`);
  if (current !== theme) await driver.findElement(By.css('button[aria-label^="Switch to"]')).click();
  await waitInPage(driver, `document.documentElement.dataset.theme === ${JSON.stringify(theme)}`);
}

/** Window captures of the current screen in both themes, ending in the dark one. */
async function captureBothThemes(t: TestContext, driver: WebDriver, name: string, arrange?: () => Promise<void>): Promise<void> {
  for (const theme of ["light", "dark"] as const) {
    await setTheme(driver, theme);
    await arrange?.();
    t.diagnostic(`${name} (${theme}): ${await screenshot(driver, `classroom-${name}-${theme}`)}`);
  }
}

describe("live classroom in the real program", () => {
  const program = useSignedInProgram({
    shell: true,
    messages: true,
    restoreCourses: [COURSE],
    beforeProgram: async () => {
      await writeSession(COURSE, { live: false });
      await restoreSeededBroadcasts(COURSE);
    },
  });
  let driver: WebDriver;
  let messages: MessagesStandIn;

  before(async () => {
    driver = program.driver;
    messages = program.messages!;
  });

  test("the waiting screen gives way to the live screen when the class goes live", async (t) => {
    await navigateTo(driver, `/courses/${COURSE}/live`);
    await waitForText(driver, "Waiting for the instructor to start the session…");
    await waitForText(driver, "Python Foundations (Live)");
    // The waiting screen has no theme button: its light capture is taken when the class stops.
    t.diagnostic(`waiting (dark): ${await screenshot(driver, "classroom-waiting-dark")}`);

    // Live, but the stream has not started: Stream mode shows the black placeholder.
    await instructorAt(0, 1, 0, null);
    await waitForText(driver, "LIVE");
    await waitForText(driver, "Variables and types");
    assert.equal(await driver.executeScript(`return ${STREAM_SRC};`), null);
    await button(driver, "Stream").click();
    await waitForText(driver, "Waiting for instructor to go live…");
    await captureBothThemes(t, driver, "stream-placeholder");

    await instructorAt(0, 1);
    await waitForStream(driver, 0);
    // A live summary without a stream id keeps the stream that is shown.
    await instructorAt(0, 1, 1, null);
    await waitInPage(driver, `!document.body.innerText.includes("Waiting for instructor to go live…")`);
    assert.equal(await driver.executeScript(`return ${STREAM_SRC};`), streamUrl(0));
    // The bar shows while the pointer is over it or one of its controls has the focus.
    await captureBothThemes(t, driver, "stream", async () => {
      await driver.executeScript(`document.querySelector('input[aria-label="Volume"]').focus();`);
      await waitInPage(driver, `getComputedStyle(document.querySelector('input[aria-label="Volume"]').parentElement).opacity === "1"`);
    });
    await button(driver, "Lesson").click();
    await waitForMode(driver, "Lesson");
  });

  test("the student follows the instructor's steps within the step lock, and can review and return", async () => {
    // From the first journey: the instructor is on step 2 of lesson 1.
    await waitForGuide(driver, { counter: "Step 2 / 3", pill: "live step lock", status: "You are on the live step", next: false, locked: ["03"] });

    // Reviewing step 1 while the instructor moves from step 2 to 3: the student stays.
    await stepButton(driver, "01").click();
    await waitForGuide(driver, { counter: "Step 1 / 3", pill: "review mode", status: "Instructor is on step 2", next: true });
    await instructorAt(0, 2);
    await waitForGuide(driver, { status: "Instructor is on step 3", locked: [] });
    assert.equal((await stepGuide(driver)).counter, "Step 1 / 3");

    await textButton(driver, "Return to live").click();
    await waitForGuide(driver, { counter: "Step 3 / 3", pill: "live step lock", status: "You are on the live step", next: false });
    // On the live step the instructor's actions within the step change nothing.
    await instructorAt(0, 2, 4);
    await broadcast(0, 2, 5, { action: "slide", slide: 3, step_id: "types" });
    await new Promise((r) => setTimeout(r, 500));
    await waitForGuide(driver, { counter: "Step 3 / 3", pill: "live step lock", status: "You are on the live step" });

    // On the live step: the student follows the instructor back to step 2, and on.
    await instructorAt(0, 1);
    await waitForGuide(driver, { counter: "Step 2 / 3", locked: ["03"] });
    await instructorAt(0, 2);
    await waitForGuide(driver, { counter: "Step 3 / 3", locked: [] });

    // A new lesson moves a reviewing student too.
    await stepButton(driver, "01").click();
    await waitForGuide(driver, { counter: "Step 1 / 3", pill: "review mode" });
    await instructorAt(1, 1);
    await waitForText(driver, "Loops");
    await waitForGuide(driver, { counter: "Step 2 / 2", pill: "live step lock", status: "You are on the live step" });

    // Lessons above the furthest one taught so far are dimmed and cannot be chosen.
    assert.equal(await lessonRow(driver, "Functions").getAttribute("disabled"), "true");
    assert.equal(await lessonRow(driver, "Variables and types").getAttribute("disabled"), null);

    // An earlier lesson: every step open, no lock, and the way back to live.
    await lessonRow(driver, "Variables and types").click();
    await waitForGuide(driver, { counter: "Step 1 / 3", pill: "", status: "", next: true, locked: [] });
    await textButton(driver, "Return to live").click();
    await waitForGuide(driver, { counter: "Step 2 / 2", pill: "live step lock" });
    // Back to where the later journeys start.
    await instructorAt(0, 1);
    await waitForGuide(driver, { counter: "Step 2 / 3", pill: "live step lock" });
  });

  test("layout modes: the student's choice holds until the instructor's next layout action", async (t) => {
    const firstShell = await shellPid(driver);
    await captureBothThemes(t, driver, "lesson");
    const frameWidth = () => driver.executeScript<number>(`return document.querySelector('iframe[title="Live stream"]').getBoundingClientRect().width;`);
    assert.equal(await frameWidth(), 260);

    await button(driver, "Terminal").click();
    await waitForMode(driver, "Terminal");
    // Lesson to Terminal keeps the panel and its shell.
    assert.ok(isRunning(firstShell));
    assert.ok((await screenRows(driver)).includes(`shell-pid-${firstShell}`));
    await captureBothThemes(t, driver, "terminal");

    // The assistant's launcher waits in the header, over none of the columns, in every mode.
    const launcherInHeader = `document.querySelector('header button[aria-label="TA Assistant"]')?.getBoundingClientRect().bottom <= 52`;
    assert.equal(await driver.executeScript(`return ${launcherInHeader};`), true);

    await button(driver, "Stream").click();
    await waitForMode(driver, "Stream");
    assert.equal(await frameWidth(), 1440);
    assert.equal(await driver.executeScript(`return ${launcherInHeader};`), true);
    // Stream mode has no terminal column: the panel closes and ends its shell.
    assert.equal(await driver.findElements(By.css(".terminal-panel")).then((found) => found.length), 0);
    await waitUntilGone(firstShell);

    await broadcast(0, 1, 2, { action: "layout", mode: "focus_terminal" });
    await waitForMode(driver, "Terminal");
    // Leaving Stream mode places a new panel with a new shell.
    const secondShell = await shellPid(driver);
    assert.notEqual(secondShell, firstShell);
    await button(driver, "Lesson").click();
    await waitForMode(driver, "Lesson");
    assert.equal(await pressedMode(driver), "Lesson");
  });

  test("a pushed snippet shows in the terminal column; one dismissed returns with the next summary", async () => {
    const inTerminalColumn = `document.querySelector("[data-session-id]")?.innerText.includes("Code from instructor") === true`;
    await broadcast(0, 1, 6, { action: "code_snippet", language: "python", code: 'name = "Ada"\nprint(name)\n' });
    await waitInPage(driver, inTerminalColumn);
    await waitForText(driver, 'print(name)');
    await assertTabReachesEveryControl(driver, ["Courses", "Decrease font size", "Increase font size", "Stream", "Lesson", "Terminal", "Mute", "Copy", "Dismiss", "TA Assistant"]);
    await button(driver, "Dismiss").click();
    await waitInPage(driver, `!(${inTerminalColumn})`);
    // The instructor moves within the step: a new summary delivers the current action again.
    await instructorAt(0, 1, 7);
    await waitInPage(driver, inTerminalColumn);
  });

  test("font size buttons step by 2 and stop at 10 and 24", async () => {
    const label = () => driver.executeScript<string>(`return document.querySelector('button[aria-label="Increase font size"]').previousElementSibling.textContent;`);
    const disabled = (name: string) => button(driver, name).getAttribute("disabled").then((value) => value !== null);
    assert.equal(await label(), "14px");
    const seen: string[] = [];
    while (!(await disabled("Increase font size"))) {
      await button(driver, "Increase font size").click();
      seen.push(await label());
    }
    assert.deepEqual(seen, ["16px", "18px", "20px", "22px", "24px"]);
    assert.equal(await disabled("Decrease font size"), false);
    seen.length = 0;
    while (!(await disabled("Decrease font size"))) {
      await button(driver, "Decrease font size").click();
      seen.push(await label());
    }
    assert.deepEqual(seen, ["22px", "20px", "18px", "16px", "14px", "12px", "10px"]);
    await button(driver, "Increase font size").click();
    await button(driver, "Increase font size").click();
    assert.equal(await label(), "14px");
  });

  test("an instructor's notice shows as a toast and leaves with it", async () => {
    // Every notice's timer clears whatever notice is current, so an earlier notice's timer may end
    // this one early: record each text the toast shows rather than polling for it.
    await driver.executeScript(
      `const toast = document.querySelector('[role="status"]');
       window.__toastTexts = [];
       new MutationObserver(() => window.__toastTexts.push(toast.innerText.trim())).observe(toast, { childList: true, subtree: true, characterData: true });`,
    );
    await broadcast(0, 1, 3, { action: "terminal", command: "python3 --version" });
    await waitInPage(driver, `window.__toastTexts.includes("Run: python3 --version")`);
    await waitInPage(driver, `document.querySelector('[role="status"]').innerText.trim() === ""`, 20_000);
  });

  test("a pushed step video shows in its placement, goes when the step changes for good, and the stream reloads", async (t) => {
    const layer = () =>
      driver.executeScript<{ placement: string; rect: { top: number; right: number; bottom: number; width: number } } | null>(
        `const el = document.querySelector("[data-placement]");
         if (!el) return null;
         const r = el.getBoundingClientRect();
         return { placement: el.dataset.placement, rect: { top: r.top, right: r.right, bottom: r.bottom, width: r.width } };`,
      );
    await broadcast(0, 1, 8, { action: "step_video", url: `https://www.youtube.com/watch?v=${STREAM}` });
    await waitInPage(driver, `document.querySelector('iframe[title="Step video"]')?.getAttribute("src") === "https://www.youtube.com/embed/${STREAM}?autoplay=1&controls=1&rel=0&modestbranding=1"`);
    // Without a placement: full, covering everything below the header.
    assert.deepEqual(await layer(), { placement: "full", rect: { top: 52, right: 1440, bottom: 900, width: 1440 } });
    t.diagnostic(`step video, full: ${await screenshot(driver, "classroom-step-video-full-dark")}`);

    await broadcast(0, 1, 9, { action: "step_video", url: STREAM, placement: "overlay", title: "Watch this first" });
    await waitForText(driver, "Watch this first");
    // The small player sits 80 px above the bottom, clear of the 380 px of columns at the right.
    const corner = await layer();
    assert.deepEqual(corner, { placement: "corner", rect: { ...corner!.rect, right: 1040, bottom: 820, width: 360 } });
    assert.ok(Math.abs(corner!.rect.bottom - corner!.rect.top - 202.5) <= 2, `16:9 of 360 px, not ${JSON.stringify(corner)}`);
    t.diagnostic(`step video, corner: ${await screenshot(driver, "classroom-step-video-corner-dark")}`);
    await waitForStream(driver, 0);

    // The instructor moves on: the video goes and the stream loads afresh.
    await instructorAt(0, 2);
    await waitInPage(driver, `!document.querySelector("[data-placement]")`);
    await waitForStream(driver, 1);

    // Every later summary delivers the current action again, still step 2's video: the class has
    // left that step, so it stays away. Each title the video layer shows from here is recorded.
    await driver.executeScript(
      `window.__stepVideos = [];
       let last = null;
       window.__stepVideoWatch = new MutationObserver(() => {
         const layer = document.querySelector("[data-placement]");
         const shown = layer ? layer.innerText.trim() : null;
         if (shown !== last) window.__stepVideos.push((last = shown));
       });
       window.__stepVideoWatch.observe(document.body, { childList: true, subtree: true });`,
    );
    // Two summaries within step 3, each seen through the stream it names, so the subscription the
    // first one opened has delivered its action before the second arrives.
    await instructorAt(0, 2, 1, "other-stream");
    await waitInPage(driver, `${STREAM_SRC}?.includes("/embed/other-stream?") === true`);
    await instructorAt(0, 2, 2);
    await waitInPage(driver, `${STREAM_SRC}?.includes("/embed/${STREAM}?") === true`);
    // A new video on the new step shows as ever.
    await broadcast(0, 2, 3, { action: "step_video", url: STREAM, placement: "overlay", title: "Now try it yourself" });
    await waitForText(driver, "Now try it yourself");
    assert.deepEqual(await driver.executeScript(`window.__stepVideoWatch.disconnect(); return window.__stepVideos;`), [
      "Now try it yourself",
    ]);
    await broadcast(0, 2, 4, { action: "step_video" });
    await waitInPage(driver, `!document.querySelector("[data-placement]")`);
  });

  test("the assistant answers, and escalating files the question for the instructor", async (t) => {
    const question = `How do I print two values? (${Date.now()})`;
    await button(driver, "TA Assistant").click();
    const box = driver.findElement(By.css('textarea[placeholder="Ask a question…"]'));
    messages.answerNext("Pass both to print, separated by a comma.");
    await box.sendKeys(question, Key.ENTER);
    await waitForText(driver, "Pass both to print, separated by a comma.");
    // The assistant is told the instructor's lesson.
    assert.ok(messages.requests.at(-1)!.body.system?.includes("Lesson: Variables and types"));

    await textButton(driver, "Escalate to instructor").click();
    await waitForText(driver, "Question sent to instructor. They'll address it during the session.");
    let filed: Record<string, unknown> | undefined;
    for (const deadline = Date.now() + 10_000; !filed && Date.now() < deadline; await new Promise((r) => setTimeout(r, 100))) {
      filed = Object.values(await readQuestions(COURSE, LESSON_IDS[0]!)).find((q) => q.text === question);
    }
    assert.ok(filed, "the question record was written under the live lesson");
    assert.equal(filed.displayName, "student@example.com");
    assert.equal(filed.pinned, false);
    assert.equal(filed.upvotes, 0);
    assert.ok(Math.abs(Number(filed.timestamp) - Date.now()) < 60_000, "the record carries the server's time");
    t.diagnostic(`escalated (dark): ${await screenshot(driver, "classroom-escalated-dark")}`);
    await button(driver, "Close").click();
  });

  test("the class stopping brings the waiting screen back", async (t) => {
    await setTheme(driver, "light");
    const shell = await shellPid(driver);
    await writeSession(COURSE, { live: false });
    await waitForText(driver, "Waiting for the instructor to start the session…");
    assert.equal(await driver.executeScript(`return ${STREAM_SRC};`), null);
    // The waiting screen closes the terminal panel, and with it the shell.
    await waitUntilGone(shell);
    t.diagnostic(`waiting (light): ${await screenshot(driver, "classroom-waiting-light")}`);
  });
});

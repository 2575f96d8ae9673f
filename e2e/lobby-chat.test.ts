// The lobby and the assistant chat in the real program against the local cloud: each seeded
// student sees the courses their enrollment opens, live badges follow the session nodes as the
// instructor's side writes them, and the cards lead into the course views, where the chat answers
// from a local stand-in of the Messages API. One program run for the whole journey. Screenshots in both themes go to $QLM_E2E_SHOTS (default: a
// temporary folder, printed as a diagnostic).

import assert from "node:assert/strict";
import { mkdtempSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { before, describe, test } from "node:test";
import { By, Key, type WebDriver } from "selenium-webdriver";
import { HYBRID_COURSE_ID, LIVE_COURSE_ID, SELF_PACED_COURSE_ID } from "../devcloud/seed/catalogue.ts";
import { formatCursor } from "../model/cursor.ts";
import { STAND_IN_API_KEY, useSignedInProgram } from "./fixture.ts";
import { waitInPage, type App } from "./harness.ts";
import { restoreSeededSession, writeSession } from "./instructor.ts";
import type { MessagesStandIn } from "./messages-api.ts";
import { PROMPT, typeInTerminal, waitForLastRow } from "./terminal-page.ts";
import { pageText, screenshot, signInStudent, StudentBrowser, waitForSignInScreen, waitForText } from "./student.ts";

const EMPTY_MESSAGE = "No courses are available for this account yet.";
const PYTHON = "Python Foundations (Live)";
const WEB = "Build Your First Web Page";
const GIT = "Git Essentials";

/** The listed cards, title → the texts of their pills ("" when none), in list order. */
async function cards(driver: WebDriver): Promise<[string, string][]> {
  return driver.executeScript<[string, string][]>(
    `return [...document.querySelectorAll('main [role="button"]')].map((card) => [
       card.children[1].children[0].textContent,
       [...card.lastElementChild.children].map((pill) => pill.textContent).join(" + "),
     ]);`,
  );
}

/** Waits until the lobby shows its list (or the empty message) and returns the cards. */
async function waitForList(driver: WebDriver): Promise<[string, string][]> {
  await waitInPage(
    driver,
    `document.querySelector('main [role="button"]') || document.body.innerText.includes(${JSON.stringify(EMPTY_MESSAGE)})`,
    30_000,
  );
  return cards(driver);
}

async function waitForBadge(driver: WebDriver, title: string, badge: string): Promise<void> {
  const deadline = Date.now() + 20_000;
  let last: [string, string][] = [];
  while (Date.now() < deadline) {
    last = await cards(driver);
    if (last.some(([t, b]) => t === title && b === badge)) return;
    await new Promise((r) => setTimeout(r, 100));
  }
  throw new Error(`"${title}" never showed "${badge}"; last cards ${JSON.stringify(last)}`);
}

/** Opens a course from its lobby card and waits for the view at `path`. */
async function openCourse(driver: WebDriver, title: string, path: string): Promise<void> {
  await driver.findElement(By.xpath(`//main//*[@role="button"][.//*[text()="${title}"]]`)).click();
  await waitInPage(driver, `location.pathname === ${JSON.stringify(path)}`);
}

async function signOut(driver: WebDriver): Promise<void> {
  await driver.findElement(By.xpath('//button[normalize-space()="Sign out"]')).click();
  await waitForSignInScreen(driver);
}

describe("lobby in the real program", () => {
  // Each test signs its own student in.
  const program = useSignedInProgram({
    shell: true,
    messages: true,
    student: null,
    restoreCourses: [LIVE_COURSE_ID, HYBRID_COURSE_ID],
    beforeProgram: async () => {
      // The seeded start times are relative to when the cloud was loaded; make them fresh.
      await restoreSeededSession(LIVE_COURSE_ID);
      await restoreSeededSession(HYBRID_COURSE_ID);
    },
  });
  let browser: StudentBrowser;
  let app: App;
  let messages: MessagesStandIn;

  before(async () => {
    ({ app, browser } = program);
    messages = program.messages!;
  });

  test("student@example.com: the live and the self-paced course, never the unpublished one", async (t) => {
    await signInStudent(app, browser, "student@example.com");
    const { driver } = app;
    // The badges come with the session watchers' first reports, just after the list itself.
    await waitForBadge(driver, PYTHON, "LIVE — Join");
    assert.deepEqual(await waitForList(driver), [
      [PYTHON, "LIVE — Join"],
      [WEB, "Start Learning"],
    ]);
    assert.ok((await driver.executeScript<string>("return document.body.innerText")).includes("student@example.com"));
    t.diagnostic(`dark: ${await screenshot(driver, "lobby-dark")}`);

    // A description too long for its card is cut at the end of its one line: neither it nor the
    // card grows. (The text is lengthened in place and put back.)
    const longDescription = await driver.executeScript<{ cut: boolean; heights: number[]; before: number[] }>(
      `const card = document.querySelector('main [role="button"]');
       const line = card.children[1].children[1];
       const before = [card.offsetHeight, line.offsetHeight];
       const text = line.firstChild;
       const original = text.data;
       text.data = "word ".repeat(200);
       const result = { cut: line.scrollWidth > line.clientWidth, heights: [card.offsetHeight, line.offsetHeight], before };
       text.data = original;
       return result;`,
    );
    assert.deepEqual(longDescription, { cut: true, heights: longDescription.before, before: longDescription.before });

    // Under the pointer a card's border takes its accent (teal, purple when self-paced) and its
    // fill the raised surface; both come back when the pointer leaves.
    const cardStyle = (title: string) =>
      driver.executeScript<[string, string]>(
        `const card = [...document.querySelectorAll('main [role="button"]')].find((c) => c.textContent.includes(arguments[0]));
         const style = getComputedStyle(card);
         return [style.borderTopColor, style.backgroundColor];`,
        title,
      );
    const cardElement = (title: string) => driver.findElement(By.xpath(`//main//*[@role="button"][.//*[text()="${title}"]]`));
    const rest = await cardStyle(PYTHON);
    await driver.actions().move({ origin: cardElement(PYTHON) }).perform();
    await waitInPage(driver, `getComputedStyle(document.querySelector('main [role="button"]')).borderTopColor === "rgb(45, 212, 191)"`);
    assert.deepEqual(await cardStyle(PYTHON), ["rgb(45, 212, 191)", "rgb(30, 30, 42)"]);
    await driver.actions().move({ origin: cardElement(WEB) }).perform();
    await waitInPage(driver, `getComputedStyle(document.querySelectorAll('main [role="button"]')[1]).borderTopColor === "rgb(167, 139, 250)"`);
    assert.deepEqual(await cardStyle(WEB), ["rgb(167, 139, 250)", "rgb(30, 30, 42)"]);
    await waitInPage(driver, `getComputedStyle(document.querySelector('main [role="button"]')).borderTopColor === ${JSON.stringify(rest[0])}`);
    assert.deepEqual(await cardStyle(PYTHON), rest);
    await driver.findElement(By.css('button[title="Switch to light mode"]')).click();
    t.diagnostic(`light: ${await screenshot(driver, "lobby-light")}`);
    await driver.findElement(By.css('button[title="Switch to dark mode"]')).click();
  });

  test("a live badge goes and comes back as the session node changes, without a reload", async () => {
    const { driver } = app;
    await driver.executeScript("window.__lobbyNotReloaded = true;");
    await writeSession(LIVE_COURSE_ID, { live: false, cursor: formatCursor(LIVE_COURSE_ID, 0, 0, 0) });
    await waitForBadge(driver, PYTHON, "Not started");
    await writeSession(LIVE_COURSE_ID, { live: true, started_at: Date.now() });
    await waitForBadge(driver, PYTHON, "LIVE — Join");
    // Removing the node ends the class too; a class started over 720 minutes ago reads as over.
    await writeSession(LIVE_COURSE_ID, null);
    await waitForBadge(driver, PYTHON, "Not started");
    await writeSession(LIVE_COURSE_ID, { live: true, started_at: Date.now() - 721 * 60_000 });
    await new Promise((r) => setTimeout(r, 1_000));
    await waitForBadge(driver, PYTHON, "Not started");
    await restoreSeededSession(LIVE_COURSE_ID);
    await waitForBadge(driver, PYTHON, "LIVE — Join");
    assert.equal(await driver.executeScript("return window.__lobbyNotReloaded"), true);
  });

  test("a card opens its course view, and the lobby is built afresh on the way back", async () => {
    const { driver } = app;
    // By keyboard: from "Sign out", Tab reaches the first card, then the second; Enter opens it.
    await driver.executeScript(`[...document.querySelectorAll("header button")].find((b) => b.textContent.includes("Sign out")).focus();`);
    const active = driver.switchTo().activeElement();
    await active.sendKeys(Key.TAB);
    await driver.switchTo().activeElement().sendKeys(Key.TAB);
    assert.ok((await driver.switchTo().activeElement().getText()).includes(WEB));
    await driver.switchTo().activeElement().sendKeys(Key.ENTER);
    await waitInPage(driver, `location.pathname === "/courses/web-self-paced/learn"`);
    await driver.navigate().back();
    await waitInPage(driver, `location.pathname === "/"`);
    // The badges come with the session watchers' first reports, just after the list itself.
    await waitForBadge(driver, PYTHON, "LIVE — Join");
    assert.deepEqual(await waitForList(driver), [
      [PYTHON, "LIVE — Join"],
      [WEB, "Start Learning"],
    ]);
  });

  test("the self-paced view's chat answers from the Messages API, told the lesson and the terminal's working directory", async (t) => {
    const { driver } = app;
    await openCourse(driver, WEB, `/courses/${SELF_PACED_COURSE_ID}/learn`);
    // The chat is told where the shell really is, so move it away from where it started.
    const workDir = mkdtempSync(join(tmpdir(), "qlm-e2e-work-"));
    await waitForLastRow(driver, PROMPT);
    await typeInTerminal(driver, `cd ${workDir}`, Key.ENTER);
    await waitForLastRow(driver, PROMPT);
    await driver.findElement(By.css('button[title="TA Assistant"]')).click();
    await waitForText(driver, "Hi! I'm your TA.");
    assert.ok((await pageText(driver)).includes("Ask me anything about the current lesson."));
    t.diagnostic(`chat, empty, dark: ${await screenshot(driver, "chat-empty-dark")}`);

    // Typed key by key with a correction in the middle: every key lands where the caret is.
    const box = driver.findElement(By.css('textarea[placeholder="Ask a question…"]'));
    await box.sendKeys("Wht is a heading?");
    for (let i = 0; i < "at is a heading?".length - 1; i++) await box.sendKeys(Key.ARROW_LEFT);
    await box.sendKeys("a");
    assert.equal(await box.getAttribute("value"), "What is a heading?");
    // Held back until the busy state has been seen: "Thinking…" under the question, sending off.
    let release = () => {};
    messages.answerNext("A heading titles a section.\n\nUse **h1** to h6.", new Promise<void>((resolve) => (release = resolve)));
    await box.sendKeys(Key.ENTER);
    await waitForText(driver, "Thinking…");
    await box.sendKeys("next");
    assert.equal(await driver.findElement(By.css('button[title="Send"]')).isEnabled(), false);
    t.diagnostic(`chat, thinking, dark: ${await screenshot(driver, "chat-thinking-dark")}`);
    await box.sendKeys(Key.ENTER);
    release();
    await waitForText(driver, "A heading titles a section.");
    assert.ok(!(await pageText(driver)).includes("Thinking…"));
    // Enter while busy sent nothing and kept the text.
    assert.equal(await box.getAttribute("value"), "next");
    await box.sendKeys(Key.chord(Key.CONTROL, "a"), Key.BACK_SPACE);
    assert.equal(await box.getAttribute("value"), "");

    assert.equal(messages.requests.length, 1);
    const [request] = messages.requests;
    assert.equal(request!.path, "/v1/messages");
    assert.equal(request!.headers["x-api-key"], STAND_IN_API_KEY);
    const context = [
      "Course: Build Your First Web Page",
      "Lesson: Your first HTML page",
      "Description: Create a page, open it in a browser and give it structure.",
      `Student's current working directory: ${workDir}`,
    ].join("\n");
    assert.ok(request!.body.system?.endsWith(`\n\n${context}`), `system text: ${request!.body.system}`);
    assert.deepEqual(request!.body.messages, [
      { role: "user", content: "What is a heading?" },
      { role: "user", content: "What is a heading?" },
    ]);

    // Rendered as Markdown: two paragraphs, the strong emphasis without its asterisks.
    const answer = await driver.executeScript<[string[], string | undefined]>(
      `const bubble = [...document.querySelectorAll('[data-role="assistant"]')].pop();
       return [[...bubble.querySelectorAll("p")].map((p) => p.textContent), bubble.querySelector("strong")?.textContent];`,
    );
    assert.deepEqual(answer, [["A heading titles a section.", "Use h1 to h6."], "h1"]);
    assert.equal(await driver.findElements(By.xpath('//button[normalize-space()="Escalate to instructor"]')).then((b) => b.length), 0);

    // The box grows a line at a time with Shift+Enter up to 80 px, then scrolls inside.
    const boxSize = () => driver.executeScript<[number, string]>(
      `const box = document.querySelector('textarea[placeholder="Ask a question…"]'); return [box.getBoundingClientRect().height, getComputedStyle(box).overflowY];`,
    );
    const [oneLine] = await boxSize();
    // A modifier stays down until it is sent again.
    const shiftEnter = [Key.SHIFT, Key.ENTER, Key.SHIFT];
    await box.sendKeys("one", ...shiftEnter, "two");
    const [twoLines, twoOverflow] = await boxSize();
    assert.ok(twoLines > oneLine, `two lines ${twoLines} px, one line ${oneLine} px`);
    assert.equal(twoOverflow, "hidden");
    for (let i = 0; i < 6; i++) await box.sendKeys(...shiftEnter, "more");
    assert.deepEqual(await boxSize(), [80, "auto"]);
    assert.equal(await box.getAttribute("value"), ["one", "two", ...Array(6).fill("more")].join("\n"));
    t.diagnostic(`chat, answered, dark: ${await screenshot(driver, "chat-answered-dark")}`);
    await box.sendKeys(Key.chord(Key.CONTROL, "a"), Key.BACK_SPACE);
    assert.deepEqual(await boxSize(), [oneLine, "hidden"]);

    // An error reply of the service shows the apology, not the error.
    messages.failNext(529, '{"type":"error","error":{"type":"overloaded_error","message":"Overloaded"}}');
    await box.sendKeys("  And a paragraph?  ", Key.ENTER);
    await waitForText(driver, "Sorry, I had trouble answering that. Try again or escalate to the instructor.");
    assert.ok(!(await pageText(driver)).includes("Overloaded"));
    assert.deepEqual(messages.requests[1]!.body.messages?.slice(-2), [
      { role: "user", content: "And a paragraph?" },
      { role: "user", content: "And a paragraph?" },
    ]);

    await driver.findElement(By.css('button[title="Switch to light mode"]')).click();
    t.diagnostic(`chat, light: ${await screenshot(driver, "chat-answered-light")}`);
    await driver.findElement(By.css('button[title="Switch to dark mode"]')).click();

    // Closing and opening again keeps the conversation.
    await driver.findElement(By.css('button[title="Close"]')).click();
    await waitInPage(driver, `!document.body.innerText.includes("A heading titles a section.")`);
    t.diagnostic(`chat, closed: ${await screenshot(driver, "chat-closed-dark")}`);
    await driver.findElement(By.css('button[title="TA Assistant"]')).click();
    await waitForText(driver, "A heading titles a section.");
    await driver.navigate().back();
    await waitForList(driver);
    await signOut(driver);
  });

  test("admin@example.com (full access): every published course; the hybrid pill leads to the self-paced player", async (t) => {
    await signInStudent(app, browser, "admin@example.com");
    const { driver } = app;
    // The hybrid course's seeded session was left "live" 13 hours ago: stale, so not live.
    // The badges come with the session watchers' first reports, just after the list itself.
    await waitForBadge(driver, PYTHON, "LIVE — Join");
    assert.deepEqual(await waitForList(driver), [
      [GIT, "Self-paced"],
      [PYTHON, "LIVE — Join"],
      [WEB, "Start Learning"],
    ]);
    await writeSession(HYBRID_COURSE_ID, { live: true, started_at: Date.now(), activeLessonId: "git-init" });
    await waitForBadge(driver, GIT, "LIVE + Self-paced");
    t.diagnostic(`hybrid live, dark: ${await screenshot(driver, "lobby-admin-dark")}`);

    await driver.findElement(By.xpath('//main//button[normalize-space()="Self-paced"]')).click();
    await waitInPage(driver, `location.pathname === "/courses/${HYBRID_COURSE_ID}/learn"`);
    await driver.navigate().back();
    await waitForList(driver);
    await restoreSeededSession(HYBRID_COURSE_ID);
    await waitForBadge(driver, GIT, "Self-paced");
    await signOut(driver);
  });

  test("hybrid@example.com sees only the hybrid course", async () => {
    await signInStudent(app, browser, "hybrid@example.com");
    assert.deepEqual(await waitForList(app.driver), [[GIT, "Self-paced"]]);
    await signOut(app.driver);
  });

  test("newcomer@example.com, enrolled in no course, sees the empty message", async (t) => {
    await signInStudent(app, browser, "newcomer@example.com");
    const { driver } = app;
    assert.deepEqual(await waitForList(driver), []);
    await waitForText(driver, EMPTY_MESSAGE);
    t.diagnostic(`empty: ${await screenshot(driver, "lobby-empty-dark")}`);
  });
});

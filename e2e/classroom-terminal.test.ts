// The live classroom's terminal column in the real program: the instructor's pushed code inserted
// into the shell's prompt (never run until Enter), and leaving the terminal by keyboard between
// the classroom's regions.

import assert from "node:assert/strict";
import { before, describe, test } from "node:test";
import { By, Key, type WebDriver } from "selenium-webdriver";
import { LIVE_COURSE_ID } from "../devcloud/seed/catalogue.ts";
import { formatCursor } from "../model/cursor.ts";
import { useSignedInProgram } from "./fixture.ts";
import { navigateTo, waitInPage } from "./harness.ts";
import { writeBroadcast, writeSession } from "./instructor.ts";
import { LAST_ROW, PROMPT, screenRows, SCREEN_ROWS, typeInTerminal, waitForLastRow } from "./terminal-page.ts";

const COURSE = LIVE_COURSE_ID;
const LESSON = "py-variables";

const insertButton = `[...document.querySelectorAll("button")].find((b) => b.textContent.trim() === "Insert into terminal")`;

const focused = (driver: WebDriver) =>
  driver.executeScript<{ terminal: boolean; region: string | null }>(
    `const el = document.activeElement; return { terminal: !!el?.closest(".terminal-panel"), region: el?.closest("[data-region]")?.dataset.region ?? null };`,
  );

const press = (driver: WebDriver, ...keys: string[]) => driver.switchTo().activeElement().sendKeys(...keys);

describe("the live classroom's terminal column in the real program", () => {
  const program = useSignedInProgram({
    shell: true,
    restoreCourses: [COURSE],
    beforeProgram: async () => {
      await writeSession(COURSE, {
        live: true,
        cursor: formatCursor(COURSE, 0, 1, 0),
        activeLessonId: LESSON,
        activeStepId: "",
        started_at: Date.now() - 60_000,
      });
      await writeBroadcast(COURSE, LESSON, null);
    },
  });
  let driver: WebDriver;

  before(async () => {
    driver = program.driver;
    await navigateTo(driver, `/courses/${COURSE}/live`);
    await waitInPage(driver, `!!document.querySelector('button[aria-label="Lesson"]')`, 60_000);
    await driver.findElement(By.css('button[aria-label="Lesson"]')).click();
    await waitInPage(driver, `!!document.querySelector(".terminal-panel .xterm-rows")`, 30_000);
    await waitForLastRow(driver, PROMPT);
  });

  test("Insert into terminal puts a two-line snippet on a bracketed-paste bash's prompt, and nothing runs until Enter", async () => {
    await typeInTerminal(driver, "clear", Key.ENTER);
    await waitForLastRow(driver, PROMPT);
    await writeBroadcast(COURSE, LESSON, {
      action: "code_snippet",
      language: "shell",
      code: "echo inserted-$((20+1))\necho and-$((30+2))\n",
      cursor: formatCursor(COURSE, 0, 1, 1),
    });
    await waitInPage(driver, `!!${insertButton}`);
    await driver.executeScript(`${insertButton}.click();`);
    await waitForLastRow(driver, "echo and-$((30+2))");
    await driver.sleep(1500);
    assert.deepEqual((await screenRows(driver)).filter((row) => row !== ""), [`${PROMPT} echo inserted-$((20+1))`, "echo and-$((30+2))"]);
    assert.equal((await focused(driver)).terminal, true, "the terminal has the focus for Enter");
    await typeInTerminal(driver, Key.ENTER);
    await waitForLastRow(driver, PROMPT);
    const rows = await screenRows(driver);
    assert.ok(rows.includes("inserted-21") && rows.includes("and-32"), rows.join("\n"));

    // A shell without bracketed paste would run the lines one by one: the button is not offered.
    await typeInTerminal(driver, "bind 'set enable-bracketed-paste off'; clear", Key.ENTER);
    await waitInPage(driver, `!${insertButton}`);
    assert.equal(await driver.executeScript(`return [...document.querySelectorAll("button")].some((b) => b.textContent.trim() === "Copy");`), true);
    await typeInTerminal(driver, "bind 'set enable-bracketed-paste on'; clear", Key.ENTER);
    await waitInPage(driver, `!!${insertButton}`);
    await driver.findElement(By.css('button[aria-label="Dismiss"]')).click();
    await waitInPage(driver, `!document.body.innerText.includes("Code from instructor")`);
  });

  test("Tab stays in the shell; F6 and Shift+F6, Ctrl+Tab and Ctrl+Shift+Tab move between header, lesson columns, terminal and chat", async () => {
    // Open, the chat is a region of its own beside the terminal.
    await driver.findElement(By.css('button[aria-label="TA Assistant"]')).click();
    await waitInPage(driver, `document.activeElement?.closest("[data-region]")?.dataset.region === "chat"`);
    await driver.executeScript(`document.querySelector('[data-region="lesson"] button').focus();`);
    for (let i = 0; i < 80 && !(await focused(driver)).terminal; i++) await press(driver, Key.TAB);
    assert.equal((await focused(driver)).terminal, true, "Tab reaches the terminal");
    await typeInTerminal(driver, "clear", Key.ENTER);
    await waitForLastRow(driver, PROMPT);
    await typeInTerminal(driver, "ech", Key.TAB);
    await waitForLastRow(driver, `${PROMPT} echo`);
    await typeInTerminal(driver, "still-here", Key.ENTER);
    await waitInPage(driver, `(${SCREEN_ROWS}).includes("still-here")`);
    assert.equal((await focused(driver)).terminal, true);

    const visits: (string | null)[] = [];
    for (let i = 0; i < 5; i++) {
      await press(driver, Key.F6);
      const now = await focused(driver);
      visits.push(now.terminal ? "terminal" : now.region);
    }
    assert.deepEqual(visits, ["chat", "header", "lesson", "lesson", "terminal"]);
    await press(driver, Key.chord(Key.SHIFT, Key.F6));
    assert.equal((await focused(driver)).region, "lesson");
    await press(driver, Key.chord(Key.CONTROL, Key.TAB));
    assert.equal((await focused(driver)).terminal, true);
    await press(driver, Key.chord(Key.CONTROL, Key.SHIFT, Key.TAB));
    assert.deepEqual(await focused(driver), { terminal: false, region: "lesson" });
    assert.equal(await driver.executeScript(`return ${LAST_ROW};`), PROMPT, "no region key reached the shell");
    await driver.actions().clear();
    await driver.findElement(By.css('button[aria-label="Close"]')).click();
  });
});

// Driving the terminal panel of the self-paced view in the real program: a shell with a known
// prompt, typing into the widget and reading the rows it shows.

import { mkdtempSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { By, Key, type WebDriver } from "selenium-webdriver";
import { SELF_PACED_COURSE_ID } from "../devcloud/seed/catalogue.ts";
import { navigateTo, waitInPage } from "./harness.ts";

export const PROMPT = "qlm$";

/** The environment for the program: bash with a home of its own whose start-up files set PROMPT. */
export function terminalShellEnv(): Record<string, string> {
  const home = mkdtempSync(join(tmpdir(), "qlm-e2e-home-"));
  const profile = `PS1='${PROMPT} '\nunset PROMPT_COMMAND\nHISTFILE=/dev/null\n`;
  writeFileSync(join(home, ".bashrc"), profile);
  writeFileSync(join(home, ".bash_profile"), profile);
  return { SHELL: "/bin/bash", HOME: home };
}

/** Page expression: the rows the widget shows, as text without trailing blanks. */
export const SCREEN_ROWS = `Array.from(document.querySelectorAll(".terminal-panel .xterm-rows > div"), (row) => row.textContent.replace(/\\u00a0/g, " ").trimEnd())`;

/** Page expression: the last row that is not blank. */
export const LAST_ROW = `(${SCREEN_ROWS}).filter((row) => row !== "").pop()`;

/** Opens the self-paced view of the seeded course and waits for the shell's prompt. */
export async function openSelfPacedTerminal(driver: WebDriver): Promise<void> {
  await navigateTo(driver, `/courses/${SELF_PACED_COURSE_ID}/learn`);
  await waitInPage(driver, `!!document.querySelector(".terminal-panel .xterm-rows")`, 30_000);
  await waitForLastRow(driver, PROMPT);
}

export async function screenRows(driver: WebDriver): Promise<string[]> {
  return driver.executeScript<string[]>(`return ${SCREEN_ROWS};`);
}

const TERMINAL_INPUT = ".terminal-panel .xterm-helper-textarea";

/** Types into the widget as the student would (the keys go to the widget's input element). */
export async function typeInTerminal(driver: WebDriver, ...keys: string[]): Promise<void> {
  await driver.findElement(By.css(TERMINAL_INPUT)).sendKeys(...keys);
}

/**
 * Presses Ctrl+C and answers the milliseconds from sending the key until the prompt is the last
 * row again. The input element is found and the watch set up beforehand, and both ends are read
 * from the one wall clock, so no other round trip to a busy page is counted.
 */
export async function interruptToPrompt(driver: WebDriver, timeoutMs = 120_000): Promise<number> {
  const input = await driver.findElement(By.css(TERMINAL_INPUT));
  await driver.executeScript(
    `window.__promptAt = undefined;
     const check = () => { if (${LAST_ROW} === arguments[0]) window.__promptAt = Date.now(); else requestAnimationFrame(check); };
     requestAnimationFrame(check);`,
    PROMPT,
  );
  const sent = Date.now();
  await input.sendKeys(Key.chord(Key.CONTROL, "c"));
  const shown = await waitInPage<number>(driver, "window.__promptAt", timeoutMs);
  return shown - sent;
}

/**
 * Clears the screen with `clear` and waits until the prompt is the only row: the shell is then
 * back in its line editor (with bracketed paste on), where the old prompt row said nothing yet.
 */
export async function clearTerminal(driver: WebDriver): Promise<void> {
  await typeInTerminal(driver, "clear", Key.ENTER);
  await waitInPage(driver, `(${SCREEN_ROWS}).filter((row) => row !== "").join("|") === ${JSON.stringify(PROMPT)}`);
}

export async function waitForLastRow(driver: WebDriver, row: string, timeoutMs = 30_000): Promise<void> {
  await waitInPage(driver, `${LAST_ROW} === ${JSON.stringify(row)}`, timeoutMs);
}

/**
 * Pages up through the widget's scrollback to its top (Shift+PageUp, as the student would) and
 * returns every row seen, top row first. Stays scrolled up; the next key typed scrolls back down.
 */
export async function scrollbackRows(driver: WebDriver): Promise<string[]> {
  await driver.manage().setTimeouts({ script: 300_000 });
  return driver.executeAsyncScript<string[]>(
    `const done = arguments[0];
     const textarea = document.querySelector(".terminal-panel .xterm-helper-textarea");
     const rows = () => ${SCREEN_ROWS};
     const frame = () => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
     (async () => {
       let page = rows();
       const seen = [...page].reverse();
       for (;;) {
         textarea.dispatchEvent(new KeyboardEvent("keydown", { key: "PageUp", code: "PageUp", keyCode: 33, which: 33, shiftKey: true, bubbles: true, cancelable: true }));
         await frame();
         const next = rows();
         if (next.join("\\n") === page.join("\\n")) break;
         // Each step moves up one page less a row; the top page may move less.
         let overlap = next.length - 1;
         while (overlap > 0 && next.slice(next.length - overlap).join("\\n") !== page.slice(0, overlap).join("\\n")) overlap--;
         seen.push(...next.slice(0, next.length - overlap).reverse());
         page = next;
       }
       done(seen.reverse());
     })();`,
  );
}

// Reading the live classroom's step guide from the page, for the journeys that follow a class.

import assert from "node:assert/strict";
import { By, type WebDriver } from "selenium-webdriver";

export interface StepGuideShown {
  counter: string;
  pill: string;
  status: string;
  next: boolean;
  locked: string[];
}

/** What the step guide shows: the counter, the lock pill, the status line and whether Next is offered. */
export async function stepGuide(driver: WebDriver): Promise<StepGuideShown> {
  return driver.executeScript(
    `const text = document.body.innerText;
     const find = (options) => options.find((o) => text.includes(o)) ?? "";
     return {
       counter: (text.match(/Step \\d+ \\/ \\d+/) ?? [""])[0],
       pill: find(["REVIEW MODE", "Review mode", "LIVE STEP LOCK", "Live step lock"]).toLowerCase(),
       status: (text.match(/Instructor is on step \\d+|You are on the live step/) ?? [""])[0],
       next: [...document.querySelectorAll("button")].some((b) => b.textContent.trim() === "Next"),
       locked: [...document.querySelectorAll("button[disabled] [data-step-number]")].map((s) => s.textContent),
     };`,
  );
}

/** Waits until the step guide shows everything in `expected`. */
export async function waitForGuide(driver: WebDriver, expected: Partial<StepGuideShown>, timeoutMs = 20_000): Promise<void> {
  const deadline = Date.now() + timeoutMs;
  let last: StepGuideShown | undefined;
  while (Date.now() < deadline) {
    last = await stepGuide(driver);
    if (Object.entries(expected).every(([key, value]) => JSON.stringify(last![key as keyof StepGuideShown]) === JSON.stringify(value))) return;
    await new Promise((r) => setTimeout(r, 100));
  }
  assert.deepEqual(last, { ...last, ...expected }, "the step guide never showed what was expected");
}

/** The step strip's button for step `n` ("01", "02", …). */
export const stepButton = (driver: WebDriver, n: string) => driver.findElement(By.xpath(`//button[.//span[@data-step-number and text()="${n}"]]`));

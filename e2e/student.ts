// What a journey needs to act as a student: the student's own browser (where e-mailed links are
// opened), waiting for text, window captures, and a full sign-in through the local mailbox and
// the relay page. Journeys that only need a signed-in student call `signInStudent` once and reuse
// the app's data folder across restarts.

import { mkdirSync, mkdtempSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { chromium, type BrowserContext } from "playwright-core";
import { By, type WebDriver } from "selenium-webdriver";
import { latestSignInLink } from "../devcloud/test-helpers.ts";
import { captureProgramWindow } from "./display.ts";
import { waitInPage, type App } from "./harness.ts";

/** Where window captures go: $QLM_E2E_SHOTS, else one temporary folder per test process. */
export const SHOTS = process.env.QLM_E2E_SHOTS ?? mkdtempSync(join(tmpdir(), "qlm-e2e-shots-"));

/** The student's own browser, where the e-mailed link is opened. */
export class StudentBrowser {
  private constructor(private readonly context: BrowserContext) {}

  static async launch(): Promise<StudentBrowser> {
    const profile = mkdtempSync(join(tmpdir(), "qlm-e2e-student-browser-"));
    const context = await chromium.launchPersistentContext(profile, {
      executablePath: process.env.QLM_CHROMIUM ?? "/usr/bin/chromium",
      headless: true,
      args: ["--no-sandbox", "--disable-gpu", "--no-first-run", "--disable-background-networking", "--disable-sync"],
    });
    return new StudentBrowser(context);
  }

  /** Opens the link and waits until the relay page reports that it is done. */
  async openLink(link: string): Promise<string> {
    const page = await this.context.newPage();
    await page.goto(link);
    // Generous: the relay's callable function starts cold, slowly on a busy machine.
    await page.waitForSelector('body[data-state="done"], body[data-state="error"]', { timeout: 120_000 });
    const state = await page.evaluate(() => `${document.body.dataset.state}: ${document.body.textContent?.trim()}`);
    await page.close();
    return state;
  }

  async close(): Promise<void> {
    await this.context.close();
  }
}

export const pageText = (driver: WebDriver) => driver.executeScript<string>("return document.body.innerText;");

export async function waitForText(driver: WebDriver, text: string, timeoutMs = 30_000): Promise<void> {
  try {
    await waitInPage(driver, `document.body.innerText.includes(${JSON.stringify(text)})`, timeoutMs);
  } catch (error) {
    // What the page showed instead is most of what a failed journey's reader needs.
    const shown = await driver
      .executeScript<string>("return `${location.pathname}: ${document.body.innerText}`;")
      .catch((reason: unknown) => `(the page could not be read: ${(reason as Error).message})`);
    throw new Error(`${(error as Error).message}; the page showed ${JSON.stringify(shown.replace(/\s+/g, " ").slice(0, 400))}`, { cause: error });
  }
}

export async function waitForSignInScreen(driver: WebDriver): Promise<void> {
  await waitInPage(driver, `!!document.querySelector('input[type="email"]')`, 30_000);
}

/**
 * Waits until the colour and size transitions running now (a theme switch's, a hover's, a panel's
 * slide) have ended and two more frames have been drawn, so what is read or captured next is never
 * a view halfway between two states.
 */
export async function settle(driver: WebDriver): Promise<void> {
  await driver.executeAsyncScript(
    `const done = arguments[0];
     const transitions = document.getAnimations().filter((animation) => animation instanceof CSSTransition);
     Promise.all(transitions.map((transition) => transition.finished.catch(() => undefined)))
       .then(() => requestAnimationFrame(() => requestAnimationFrame(() => done())));`,
  );
}

/**
 * Captures the program's window from the display into SHOTS/<name>.png and returns the file.
 * WebDriver's own screenshot never answers with this host, so the display's own tool takes it
 * instead (ImageMagick's `import` on X11, `grim` on Wayland); without it the capture is skipped
 * and the reason returned.
 */
export async function screenshot(driver: WebDriver, name: string): Promise<string> {
  await settle(driver);
  return captureWindow(name);
}

/** The program's window on the X display (X11 journeys only). */
export { x11ProgramWindow as windowId } from "./display.ts";

/** Captures the window as it is now, without asking the page (see `screenshot`). */
export function captureWindow(name: string): string {
  mkdirSync(SHOTS, { recursive: true });
  const file = join(SHOTS, `${name}.png`);
  try {
    captureProgramWindow(file);
  } catch (error) {
    return `not captured (${(error as Error).message.split("\n")[0]})`;
  }
  return file;
}

/** Waits for a sign-in link to `email` newer than `previous`, as the local mailbox lists it. */
export async function waitForNewLink(email: string, previous: string | undefined): Promise<string> {
  const deadline = Date.now() + 20_000;
  while (Date.now() < deadline) {
    const link = await latestSignInLink(email);
    if (link !== undefined && link !== previous) return link;
    await new Promise((r) => setTimeout(r, 200));
  }
  throw new Error(`No new sign-in link for ${email} arrived in the local mailbox`);
}

/** Types `typed` into the sign-in screen, asks for a link and returns the link the local mailbox received. */
export async function requestLink(driver: WebDriver, typed: string, mailboxAddress: string): Promise<string> {
  return submitForLink(driver, mailboxAddress, () => driver.findElement(By.css('input[type="email"]')).sendKeys(typed));
}

/**
 * Fills the sign-in form with `fill`, submits it and returns the link the local mailbox then
 * received for `mailboxAddress`.
 */
export async function submitForLink(driver: WebDriver, mailboxAddress: string, fill: () => Promise<void>): Promise<string> {
  const previous = await latestSignInLink(mailboxAddress);
  await fill();
  await driver.findElement(By.css('button[type="submit"]')).click();
  await waitForText(driver, "Check your email");
  await waitForText(driver, "Waiting for sign-in from browser...");
  return waitForNewLink(mailboxAddress, previous);
}

/**
 * Signs `email` in from the sign-in screen of `app`, as a student would: the link from the local
 * mailbox opened in the student's browser. Resolves once the signed-in client shows "Sign out".
 */
export async function signInStudent(app: App, browser: StudentBrowser, email: string): Promise<void> {
  await waitForSignInScreen(app.driver);
  const link = await requestLink(app.driver, email, email);
  const state = await browser.openLink(link);
  if (!state.startsWith("done")) throw new Error(`The relay page did not finish the sign-in of ${email}: ${state}`);
  await waitForText(app.driver, "Sign out");
}

// The student's browser: headless Chromium driven through playwright-core.

import { mkdtemp, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";

import { chromium, type BrowserContext, type Page } from "playwright-core";

const CHROMIUM = process.env.QLM_CHROMIUM ?? "/usr/bin/chromium";

export interface StudentBrowser {
  open(url: string): Promise<Page>;
  close(): Promise<void>;
}

export async function launchStudentBrowser(): Promise<StudentBrowser> {
  const profile = await mkdtemp(join(tmpdir(), "qlm-relay-browser-"));
  const context: BrowserContext = await chromium.launchPersistentContext(profile, {
    executablePath: CHROMIUM,
    headless: true,
    args: [
      "--no-sandbox",
      "--disable-gpu",
      "--disable-quic",
      "--no-first-run",
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-sync",
    ],
  });
  return {
    async open(url) {
      const page = await context.newPage();
      await page.goto(url);
      return page;
    },
    async close() {
      await context.close();
      await rm(profile, { recursive: true, force: true });
    },
  };
}

export interface RelayPageOutcome {
  state: string;
  status: string;
  detail: string;
}

/** Waits (bounded) until the relay page has finished, and reads what it shows. */
export async function relayPageOutcome(page: Page, timeoutMs = 20_000): Promise<RelayPageOutcome> {
  await page.waitForSelector('body[data-state="done"], body[data-state="error"], body[data-state="idle"], body[data-state="asking"]', {
    timeout: timeoutMs,
  });
  return page.evaluate(() => ({
    state: document.body.dataset.state ?? "",
    status: document.getElementById("status")?.textContent ?? "",
    detail: document.getElementById("detail")?.textContent ?? "",
  }));
}

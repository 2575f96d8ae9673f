// Every layout of the two course views whole at the window's smallest size and at its usual one:
// the live classroom's Stream, Lesson and Terminal modes and the self-paced player, each with the
// assistant chat closed and open, in both themes. Before each check the student has moved the focus
// through every control, as the keyboard does; the check (page-layout.ts) then finds any text cut,
// covered, wrapped in a panel header, or any box scrolled sideways that the student did not
// scroll, and the contrast check (page-contrast.ts) any text below its threshold. The live class
// has pushed a snippet with a long line, and the assistant has answered with code, which must take
// the chat's width. Last, the student widens the chat and finds it as wide after a restart. Window
// captures of every row go to $QLM_E2E_SHOTS.

import assert from "node:assert/strict";
import { describe, test } from "node:test";
import { By, Key, Origin, type WebDriver } from "selenium-webdriver";
import { LIVE_COURSE_ID } from "../devcloud/seed/catalogue.ts";
import { useSignedInProgram } from "./fixture.ts";
import { navigateTo, waitInPage } from "./harness.ts";
import { restoreSeededBroadcasts, writeBroadcast, writeLiveSessionAt } from "./instructor.ts";
import { contrastFailures, describeFailures } from "./page-contrast.ts";
import { checkLayout, describeLayoutFaults } from "./page-layout.ts";
import { screenshot, settle, waitForText } from "./student.ts";
import { openSelfPacedTerminal, PROMPT, waitForLastRow } from "./terminal-page.ts";

const COURSE = LIVE_COURSE_ID;
const LESSON_IDS = ["py-variables", "py-loops"];

/** A line as long as a real one, so whatever floats at the panel's lower right meets it. */
const SNIPPET = 'name = "Ada"\nprint(f"Hello {name}! Welcome to Python Foundations, lesson one.")\n';
/** An answer with a short program, as the assistant gives them. */
const ANSWER = 'Join them in an f-string:\n\n```python\nname = "Ada"\nprint(f"Hello {name}!")   # say hi\n```\n\nThen run it.';
const ANSWERED = "Then run it.";

interface Size {
  width: number;
  height: number;
}
const SIZES: readonly Size[] = [
  { width: 1000, height: 600 },
  { width: 1440, height: 900 },
];

type View = "live" | "self-paced";
type Mode = "Stream" | "Lesson" | "Terminal";
interface Layout {
  view: View;
  /** The live classroom's layout mode (its button's name). */
  mode?: Mode;
  chat: boolean;
}
const LAYOUTS: readonly Layout[] = [
  ...(["Lesson", "Terminal", "Stream"] as const).flatMap((mode) => [false, true].map((chat) => ({ view: "live" as const, mode, chat }))),
  { view: "self-paced", chat: false },
  { view: "self-paced", chat: true },
];
const THEMES = ["dark", "light"] as const;

const layoutName = (layout: Layout) => `${layout.view}${layout.mode ? ` ${layout.mode.toLowerCase()}` : ""}, chat ${layout.chat ? "open" : "closed"}`;

async function setWindowSize(driver: WebDriver, size: Size): Promise<void> {
  await driver.manage().window().setRect(size);
  await waitInPage(driver, `innerWidth === ${size.width} && innerHeight === ${size.height}`);
}

async function setTheme(driver: WebDriver, theme: "dark" | "light"): Promise<void> {
  const current = await driver.executeScript<string>(`return document.documentElement.dataset.theme ?? "dark";`);
  if (current !== theme) await driver.findElement(By.css('button[aria-label^="Switch to"]')).click();
  await waitInPage(driver, `document.documentElement.dataset.theme === ${JSON.stringify(theme)}`);
}

/**
 * Moves the focus through every control on screen up to the terminal, which keeps Tab for the
 * shell, as a student pressing Tab does; each control is brought into view as it gets the focus.
 */
async function focusEveryControl(driver: WebDriver): Promise<void> {
  // The engine brings the focused control into view when it next draws: each keeps the focus for a frame.
  await driver.executeAsyncScript(
    `const done = arguments[0];
     const frame = () => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
     (async () => {
       for (const el of document.querySelectorAll("button, input, textarea, select, a[href], [tabindex]")) {
         if (el.closest(".terminal-panel, [inert]") || el.disabled || el.tabIndex < 0 || el.getClientRects().length === 0) continue;
         el.focus();
         await frame();
       }
       document.activeElement?.blur();
     })().then(done, done);`,
  );
}

/**
 * Whether the assistant's last answer with code takes the message list's whole width and shows
 * its code without sideways scrolling; a fault's text otherwise.
 */
async function answerWidthFault(driver: WebDriver): Promise<string | null> {
  return driver.executeScript<string | null>(
    `const pre = [...document.querySelectorAll('[data-role="assistant"] pre')].pop();
     if (!pre) return "no answer with code is shown";
     const bubble = pre.closest('[data-role="assistant"]');
     const list = bubble.parentElement, style = getComputedStyle(list);
     const room = list.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight);
     const width = bubble.getBoundingClientRect().width, hidden = pre.scrollWidth - pre.clientWidth;
     if (width < room - 1 || hidden > 0)
       return "the answer with code is " + Math.round(width) + " px wide where the chat has " + Math.round(room) + " px, and its code hides " + hidden + " px sideways";
     return null;`,
  );
}

/** Scrolls every list and column back to its start, as a view shows itself on arrival (the terminal and the chat keep theirs). */
async function scrollToStart(driver: WebDriver): Promise<void> {
  await driver.executeScript(
    `for (const el of document.querySelectorAll("*")) {
       if ((el.scrollLeft || el.scrollTop) && !el.closest(".terminal-panel, [data-region='chat']")) el.scrollTo(0, 0);
     }`,
  );
}

const isChatOpen = (driver: WebDriver) =>
  driver.executeScript<boolean>(`return !!document.querySelector('textarea[placeholder="Ask a question…"]');`);

describe("every layout is whole at 1000 × 600 and 1440 × 900", () => {
  const program = useSignedInProgram({
    shell: true,
    messages: true,
    restoreCourses: [COURSE],
    beforeProgram: async () => {
      await restoreSeededBroadcasts(COURSE);
      await writeLiveSessionAt(COURSE, LESSON_IDS, { lesson: 0, step: 1 }, "M7lc1UVf-VE");
      await writeBroadcast(COURSE, LESSON_IDS[0], { action: "code_snippet", language: "python", code: SNIPPET, cursor: `${COURSE}.0.1.1` });
    },
  });
  let shownView: View | undefined;

  async function showView(driver: WebDriver, view: View, liveWithinMs = 30_000): Promise<void> {
    if (shownView === view) return;
    if (view === "live") {
      await navigateTo(driver, `/courses/${COURSE}/live`);
      await waitForText(driver, "LIVE", liveWithinMs);
      await waitForText(driver, "Code from instructor");
      // The note of the pushed code goes by itself; it is not part of a layout.
      await waitInPage(driver, `!document.querySelector("[data-notice]")`, 30_000);
    } else {
      await openSelfPacedTerminal(driver);
      await waitForText(driver, "Your first HTML page");
    }
    shownView = view;
  }

  async function setMode(driver: WebDriver, mode: Mode): Promise<void> {
    const pressed = `document.querySelector('[aria-label="Layout"] button[aria-pressed="true"]')?.getAttribute("aria-label")`;
    if ((await driver.executeScript(`return ${pressed};`)) !== mode) await driver.findElement(By.css(`button[aria-label="${mode}"]`)).click();
    await waitInPage(driver, `${pressed} === ${JSON.stringify(mode)}`);
    if (mode !== "Stream") {
      await waitForLastRow(driver, PROMPT);
      await waitInPage(driver, `!!document.querySelector('section[aria-label="Code from instructor"]')`);
    }
  }

  async function setChat(driver: WebDriver, open: boolean): Promise<void> {
    if ((await isChatOpen(driver)) !== open) {
      await driver.findElement(By.css(open ? 'button[aria-label="TA Assistant"]' : 'button[aria-label="Close"]')).click();
    }
    await waitInPage(driver, `!!document.querySelector('textarea[placeholder="Ask a question…"]') === ${open}`);
    if (!open) return;
    const answered = await driver.executeScript<boolean>(`return document.body.innerText.includes(${JSON.stringify(ANSWERED)});`);
    if (answered) return;
    program.messages!.answerNext(ANSWER);
    const box = driver.findElement(By.css('textarea[placeholder="Ask a question…"]'));
    await box.sendKeys("How do I greet Ada?", Key.ENTER);
    await waitForText(driver, ANSWERED);
  }

  for (const layout of LAYOUTS) {
    for (const size of SIZES) {
      for (const theme of THEMES) {
        const row = `${layoutName(layout)}, ${size.width} × ${size.height}, ${theme}`;
        test(row, async (t) => {
          const { driver } = program;
          await showView(driver, layout.view);
          await setWindowSize(driver, size);
          if (layout.mode) await setMode(driver, layout.mode);
          await setChat(driver, layout.chat);
          await setTheme(driver, theme);
          await scrollToStart(driver);
          await settle(driver);
          const file = `layout-${layout.view}${layout.mode ? `-${layout.mode.toLowerCase()}` : ""}-chat-${layout.chat ? "open" : "closed"}-${size.width}x${size.height}-${theme}`;
          t.diagnostic(`capture: ${await screenshot(driver, file)}`);
          await focusEveryControl(driver);
          await settle(driver);
          const { faults, texts } = await checkLayout(driver);
          assert.ok(texts > 4, `${row}: only ${texts} texts were found to check`);
          const answer = layout.chat ? await answerWidthFault(driver) : null;
          if (answer) faults.push({ kind: "clipped", text: "# say hi", detail: answer });
          if (faults.length > 0) t.diagnostic(`after the keyboard walk: ${await screenshot(driver, `${file}-faults`)}`);
          assert.equal(faults.length, 0, `${row}: ${faults.length} layout faults\n${describeLayoutFaults(faults)}`);
          // Whatever moved or shortened still reads at its contrast threshold.
          const unreadable = await contrastFailures(driver);
          assert.equal(unreadable.length, 0, `${row}: text below its contrast threshold:\n${describeFailures(unreadable)}`);
        });
      }
    }
  }

  test("the student widens the chat with its handle, by keys and by pointer, and the width is kept when the program starts again", async () => {
    let { driver } = program;
    await showView(driver, "live");
    await setWindowSize(driver, { width: 1440, height: 900 });
    await setMode(driver, "Terminal");
    await setChat(driver, true);
    const widths = () =>
      driver.executeScript<{ chat: number; terminalRight: number; chatLeft: number; stored: string | null }>(
        `const chat = document.querySelector('[data-region="chat"]').getBoundingClientRect();
         const terminal = document.querySelector('[data-region="terminal"]').getBoundingClientRect();
         return { chat: chat.width, chatLeft: chat.left, terminalRight: terminal.right, stored: localStorage.getItem("qlm_chat_width") };`,
      );
    const handle = () => driver.findElement(By.css('[role="separator"][aria-label="Resize TA Assistant"]'));

    await driver.executeScript("arguments[0].focus();", await handle());
    await driver.switchTo().activeElement().sendKeys(Key.HOME, Key.ARROW_LEFT, Key.ARROW_LEFT);
    await settle(driver);
    assert.deepEqual(await widths(), { chat: 332, chatLeft: 1440 - 332, terminalRight: 1440 - 332, stored: "332" });

    // Dragged 100 px to the left: 100 px wider, and the terminal beside it narrower.
    await driver.actions().move({ origin: await handle() }).press().move({ origin: Origin.POINTER, x: -50, y: 0 }).move({ origin: Origin.POINTER, x: -50, y: 0 }).release().perform();
    await settle(driver);
    assert.deepEqual(await widths(), { chat: 432, chatLeft: 1440 - 432, terminalRight: 1440 - 432, stored: "432" });

    await program.restart();
    driver = program.driver;
    // As a student would: the course is opened from the lobby the program starts on, not while it starts.
    await waitForText(driver, "Sign out", 60_000);
    shownView = undefined;
    // The restarted program's first database connection sometimes takes about 30 s here: the new
    // page's first IndexedDB open is not answered, the Firebase app's heartbeat reads IndexedDB
    // before the sign-in library's first request, that request waits out the library's own 30 s
    // deadline, and the database waits for the student's token. What this row checks is the
    // chat's width, so the class is given longer to come.
    await showView(driver, "live", 90_000);
    await setMode(driver, "Terminal");
    await setChat(driver, true);
    await settle(driver);
    assert.deepEqual(await widths(), { chat: 432, chatLeft: 1440 - 432, terminalRight: 1440 - 432, stored: "432" });
    assert.equal(await (await handle()).getAttribute("aria-valuenow"), "432");
  });
});

// A live class driven by the instructor console, as a student sees it in the real program: the
// lobby's live badge follows the console, the student joins and follows its moves through steps
// and lessons, its snippet can be copied and dismissed, and the demo's scripted class runs to its
// end. Window captures of each final state go to
// $QLM_E2E_SHOTS.

import assert from "node:assert/strict";
import { mkdtempSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { before, describe, test } from "node:test";
import { By, type WebDriver } from "selenium-webdriver";
import { InstructorConsole } from "../devcloud/instructor/console.ts";
import { runClassScript } from "../devcloud/instructor/script.ts";
import { LIVE_COURSE_ID } from "../devcloud/seed/catalogue.ts";
import { CLASS_SCRIPTS } from "../devcloud/instructor/class-script.ts";
import { useSignedInProgram } from "./fixture.ts";
import { waitInPage } from "./harness.ts";
import { screenshot, waitForText } from "./student.ts";

const TITLE = "Python Foundations (Live)";
const WAITING = "Waiting for the instructor to start the session…";
const SNIPPET_PANEL = `document.querySelector('[aria-label="Code from instructor"]')`;

/** The text of the lobby card of `title`'s badges, or null while it is not listed. */
const badge = (driver: WebDriver, title: string) =>
  driver.executeScript<string | null>(
    `const card = [...document.querySelectorAll('main [role="button"]')].find((c) => c.textContent.includes(arguments[0]));
     return card ? card.lastElementChild.textContent : null;`,
    title,
  );

async function waitForBadge(driver: WebDriver, text: string): Promise<void> {
  await waitInPage(driver, `(() => { const card = [...document.querySelectorAll('main [role="button"]')].find((c) => c.textContent.includes(${JSON.stringify(TITLE)})); return card?.lastElementChild.textContent === ${JSON.stringify(text)}; })()`);
}

/** Waits until the live screen shows `lesson` as the viewed lesson and `counter` ("Step 2 / 3"). */
async function waitForPosition(driver: WebDriver, lesson: string, counter: string): Promise<void> {
  await waitInPage(
    driver,
    `document.querySelector("header")?.innerText.includes(${JSON.stringify(lesson)}) && document.body.innerText.includes(${JSON.stringify(counter)})`,
  );
}

describe("a live class driven by the instructor console", () => {
  const program = useSignedInProgram({
    restoreCourses: [LIVE_COURSE_ID],
    beforeProgram: async (defer) => {
      instructor = await InstructorConsole.open({ courseId: LIVE_COURSE_ID });
      defer(() => instructor.close());
      await instructor.run({ kind: "stop" });
    },
  });
  let driver: WebDriver;
  let instructor: InstructorConsole;

  before(async () => {
    driver = program.driver;
  });

  test("the lobby's live badge follows the console, and the card leads into the running class", async (t) => {
    await waitForBadge(driver, "Not started");
    await instructor.run({ kind: "start", lesson: "py-variables", stream: "M7lc1UVf-VE" });
    await waitForBadge(driver, "LIVE — Join");
    await instructor.run({ kind: "stop" });
    await waitForBadge(driver, "Not started");
    // At the step the seeded broadcast's cursor names, which every student joining is taken to.
    await instructor.run({ kind: "start", lesson: "py-variables", step: "first-variable", stream: "M7lc1UVf-VE" });
    await waitForBadge(driver, "LIVE — Join");
    t.diagnostic(`lobby: ${await screenshot(driver, "demo-class-lobby-live")}`);

    await driver.findElement(By.xpath(`//main//*[@role="button"][.//*[text()="${TITLE}"]]`)).click();
    await waitInPage(driver, `location.pathname === "/courses/${LIVE_COURSE_ID}/live"`);
    await waitForPosition(driver, "Variables and types", "Step 2 / 3");
    assert.equal(await badge(driver, TITLE), null);
    t.diagnostic(`joined: ${await screenshot(driver, "demo-class-joined")}`);
  });

  test("the student follows the console's moves through steps and lessons", async (t) => {
    const moves: [Parameters<InstructorConsole["run"]>[0], string, string][] = [
      [{ kind: "next" }, "Variables and types", "Step 3 / 3"],
      [{ kind: "next" }, "Loops", "Step 1 / 2"],
      [{ kind: "goto", lesson: "3", step: "define-function" }, "Functions", "Step 2 / 3"],
      [{ kind: "prev" }, "Functions", "Step 1 / 3"],
      [{ kind: "prev" }, "Loops", "Step 2 / 2"],
    ];
    for (const [command, lesson, counter] of moves) {
      await instructor.run(command);
      await waitForPosition(driver, lesson, counter);
    }
    await waitForText(driver, "You are on the live step");
    t.diagnostic(`following: ${await screenshot(driver, "demo-class-following")}`);
  });

  test("a snippet pushed from a file can be copied, and dismissed", async (t) => {
    const file = join(mkdtempSync(join(tmpdir(), "qlm-e2e-snippet-")), "countdown.py");
    const code = 'count = 3\nwhile count > 0:\n    print(count)\n    count -= 1\nprint("Lift-off!")\n';
    writeFileSync(file, code);
    await instructor.run({ kind: "snippet", file, language: "python" });
    await waitInPage(driver, `${SNIPPET_PANEL}?.innerText.includes('print("Lift-off!")')`);
    t.diagnostic(`snippet: ${await screenshot(driver, "demo-class-snippet")}`);

    await driver.findElement(By.xpath(`//button[normalize-space()="Copy"]`)).click();
    await waitInPage(driver, `[...document.querySelectorAll("button")].some((b) => b.textContent.trim() === "Copied")`);
    const copied = await driver.executeAsyncScript<string>(
      `const done = arguments[arguments.length - 1]; navigator.clipboard.readText().then(done, (e) => done("refused: " + e));`,
    );
    assert.equal(copied, code);

    await driver.findElement(By.css('button[aria-label="Dismiss"]')).click();
    await waitInPage(driver, `!${SNIPPET_PANEL}`);
    t.diagnostic(`dismissed: ${await screenshot(driver, "demo-class-snippet-dismissed")}`);
  });

  test("the demo's scripted class runs by itself; the student follows it and is let out at its end", async (t) => {
    const script = CLASS_SCRIPTS[LIVE_COURSE_ID];
    const wrapUp = script.findIndex((step) => step.say === "Full stream for the wrap-up.");
    assert.ok(wrapUp > 0);
    assert.equal(await runClassScript(instructor, script.slice(0, wrapUp + 1), { paceSeconds: 0.5 }), true);
    await waitInPage(driver, `document.querySelector('[aria-label="Layout"] button[aria-pressed="true"]')?.getAttribute("aria-label") === "Stream"`);
    await instructor.run({ kind: "layout", mode: "lesson_view" });
    await waitForPosition(driver, "Functions", "Step 2 / 3");
    await waitInPage(driver, `${SNIPPET_PANEL}?.innerText.includes("def greet(name):")`);
    t.diagnostic(`scripted class, lesson 3: ${await screenshot(driver, "demo-class-script-functions")}`);

    assert.equal(await runClassScript(instructor, script.slice(wrapUp + 1), { paceSeconds: 0.5 }), true);
    await waitForText(driver, WAITING);
    t.diagnostic(`class over: ${await screenshot(driver, "demo-class-over")}`);
  });
});

// The terminal panel in the real program: a signed-in student opens the self-paced view of a
// seeded course and uses the real shell in its terminal column. One program run for the whole
// journey; the shell's exit comes last. Window captures are printed as diagnostics.

import assert from "node:assert/strict";
import { createHash } from "node:crypto";
import { mkdtempSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { before, describe, test } from "node:test";
import { By, Key } from "selenium-webdriver";
import { setClipboard } from "./clipboard.ts";
import { useSignedInProgram } from "./fixture.ts";
import { waitInPage, type App } from "./harness.ts";
import { screenshot, waitForText } from "./student.ts";
import {
  interruptToPrompt,
  LAST_ROW,
  openSelfPacedTerminal,
  PROMPT,
  screenRows,
  scrollbackRows,
  SCREEN_ROWS,
  typeInTerminal,
  waitForLastRow,
} from "./terminal-page.ts";

const OVERLAY_SHOWN = `document.getElementById("boot-error").style.display !== "none"`;

describe("the terminal panel in the real program", () => {
  const program = useSignedInProgram({ shell: true });
  let app: App;

  before(async () => {
    app = program.app;
    await openSelfPacedTerminal(app.driver);
  });

  test("typing echo hello shows hello under the title bar, in both themes", async (t) => {
    const { driver } = app;
    const bar = await driver.findElement(By.xpath('//*[normalize-space()="Terminal"]/..')).getText();
    assert.match(bar, /Terminal\s*Your local machine/);

    await typeInTerminal(driver, "echo hello\n");
    await waitInPage(driver, `(${SCREEN_ROWS}).filter((row) => row !== "").slice(-2).join("|") === "hello|${PROMPT}"`);
    const rows = (await screenRows(driver)).filter((row) => row !== "");
    assert.deepEqual(rows.slice(-3), [`${PROMPT} echo hello`, "hello", PROMPT]);
    t.diagnostic(`dark: ${await screenshot(driver, "terminal-dark")}`);

    await driver.findElement(By.css('button[title="Switch to light mode"]')).click();
    // The terminal keeps its own dark colours in the light theme.
    assert.equal(
      await driver.executeScript('return getComputedStyle(document.querySelector(".terminal-panel")).backgroundColor'),
      "rgb(10, 10, 15)",
    );
    t.diagnostic(`light: ${await screenshot(driver, "terminal-light")}`);
    await driver.findElement(By.css('button[title="Switch to dark mode"]')).click();
  });

  test("seq 1 2000000 arrives whole: the scrollback holds consecutive lines ending at 2000000", async () => {
    const { driver } = app;
    await typeInTerminal(driver, "clear; seq 1 2000000\n");
    await waitInPage(driver, `(${SCREEN_ROWS}).filter((row) => row !== "").slice(-2).join("|") === "2000000|${PROMPT}"`, 600_000);

    const numbers = (await scrollbackRows(driver)).filter((row) => /^\d+$/.test(row)).map(Number);
    // 5000 lines of scrollback and the screen's rows, less the prompt and the command line.
    assert.ok(numbers.length >= 5000, `only ${numbers.length} numbered lines in the scrollback`);
    assert.equal(numbers[numbers.length - 1], 2000000);
    const gaps = numbers.filter((n, i) => i > 0 && n !== numbers[i - 1] + 1);
    assert.deepEqual(gaps, [], "the lines are consecutive");
  });

  test("during a flood from yes a click on the lesson plan changes the step, and Ctrl+C brings the prompt back", async (t) => {
    const { driver } = app;
    await waitForText(driver, "Step 1 / 3");
    await typeInTerminal(driver, "clear; yes\n");
    await waitInPage(driver, `${LAST_ROW} === "y"`);
    let slowest = 0;
    const until = Date.now() + 5_000;
    while (Date.now() < until) {
      const begin = performance.now();
      assert.equal(await driver.executeScript(`return ${OVERLAY_SHOWN};`), false, "the boot-error overlay is hidden");
      slowest = Math.max(slowest, performance.now() - begin);
      await new Promise((r) => setTimeout(r, 200));
    }
    t.diagnostic(`slowest answer of the page during the flood: ${slowest.toFixed(0)} ms`);

    // The flood goes on while the student moves to another step.
    await driver.findElement(By.xpath("//button[.//*[normalize-space()='02']]")).click();
    await waitForText(driver, "Step 2 / 3");
    assert.equal(await driver.executeScript(`return ${LAST_ROW};`), "y", "yes still runs");

    const promptMs = await interruptToPrompt(driver);
    t.diagnostic(`Ctrl+C to prompt: ${promptMs.toFixed(0)} ms`);
    assert.equal(await driver.executeScript(`return ${OVERLAY_SHOWN};`), false);

    await typeInTerminal(driver, "clear; echo still here\n");
    await waitInPage(driver, `(${SCREEN_ROWS}).includes("still here")`);
  });

  test("a 1 MB paste and the keys typed after it reach the shell whole and in order", async () => {
    const { driver } = app;
    const lines: string[] = [];
    for (let i = 0; lines.length * 80 < 1_000_000; i++) lines.push(`${String(i).padStart(7, "0")} ${"pasted text ".repeat(6)}`);
    const text = lines.join("\n") + "\n";
    const typed = "typed after the paste\n";
    const sum = createHash("sha256").update(text + typed).digest("hex");
    const file = join(mkdtempSync(join(tmpdir(), "qlm-e2e-paste-")), "pasted.txt");
    setClipboard(text);
    // READY shows once the shell has left its line editor (and its bracketed paste) for cat.
    await typeInTerminal(driver, `clear; stty -echo; echo READY; cat > ${file}; stty echo; sha256sum < ${file}; wc -c < ${file}\n`);
    await waitForLastRow(driver, "READY");
    await typeInTerminal(driver, Key.chord(Key.SHIFT, Key.INSERT));
    await typeInTerminal(driver, typed, Key.chord(Key.CONTROL, "d"));
    await waitInPage(driver, `(${SCREEN_ROWS}).filter((row) => row !== "").slice(-3).join("|") === ${JSON.stringify(`${sum}  -|${Buffer.byteLength(text + typed)}|${PROMPT}`)}`, 120_000);
  });

  test("exit 3 shows the closing line, and keys typed afterwards go nowhere", async () => {
    const { driver } = app;
    await typeInTerminal(driver, "clear; exit 3\n");
    const closing = "Terminal session closed: Exited with code 3.";
    await waitForLastRow(driver, closing);
    await typeInTerminal(driver, "echo gone\n");
    await driver.executeAsyncScript("const done = arguments[0]; setTimeout(done, 1000);");
    assert.equal(await driver.executeScript(`return ${LAST_ROW};`), closing);
    assert.equal(await driver.executeScript(`return ${OVERLAY_SHOWN};`), false);
  });
});

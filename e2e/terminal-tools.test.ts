// The terminal's everyday tools in the real program, with real key events and the real X
// clipboard: copy and paste, links opened with Ctrl+click, the find bar, zoom, the right-click
// menu, leaving the terminal by keyboard, and the assistant's answers rendered as Markdown. One
// program run in the self-paced view of the seeded course.

import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { existsSync, readFileSync } from "node:fs";
import { before, describe, test } from "node:test";
import { By, Key, type WebDriver } from "selenium-webdriver";
import { readClipboard, setClipboard } from "./clipboard.ts";
import { x11Only } from "./display.ts";
import { useSignedInProgram } from "./fixture.ts";
import { APP_ORIGIN, waitFor, waitInPage, type App } from "./harness.ts";
import type { MessagesStandIn } from "./messages-api.ts";
import { screenshot, waitForText, windowId } from "./student.ts";
import {
  clearTerminal,
  LAST_ROW,
  openSelfPacedTerminal,
  PROMPT,
  screenRows,
  SCREEN_ROWS,
  typeInTerminal,
  waitForLastRow,
} from "./terminal-page.ts";

/** Page expression: the viewport centre of the first place the widget's rows show `text`, or null. */
const textCentre = (text: string) => `(() => {
  const walker = document.createTreeWalker(document.querySelector(".terminal-panel .xterm-rows"), NodeFilter.SHOW_TEXT);
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    const at = node.textContent.indexOf(${JSON.stringify(text)});
    if (at === -1) continue;
    const range = document.createRange();
    range.setStart(node, at);
    range.setEnd(node, at + ${text.length});
    const box = range.getBoundingClientRect();
    return { x: Math.round(box.left + box.width / 2), y: Math.round(box.top + box.height / 2) };
  }
  return null;
})()`;

const ACTIVE = `(() => { const el = document.activeElement; return {
  terminal: !!el?.closest(".terminal-panel"),
  region: el?.closest("[data-region]")?.dataset.region ?? null,
  label: el?.getAttribute("aria-label") ?? el?.textContent?.trim() ?? "",
}; })()`;

interface Focus {
  terminal: boolean;
  region: string | null;
  label: string;
}

const focused = (driver: WebDriver) => driver.executeScript<Focus>(`return ${ACTIVE};`);

/** Sends keys to whatever has the focus, as the keyboard would. */
const press = (driver: WebDriver, ...keys: string[]) => driver.switchTo().activeElement().sendKeys(...keys);

async function runInShell(driver: WebDriver, command: string, lastOutput: string): Promise<void> {
  await typeInTerminal(driver, command, Key.ENTER);
  await waitInPage(driver, `(${SCREEN_ROWS}).filter((row) => row !== "").slice(-2).join("|") === ${JSON.stringify(`${lastOutput}|${PROMPT}`)}`);
}

async function tputCols(driver: WebDriver): Promise<number> {
  await typeInTerminal(driver, "clear; echo cols=$(tput cols)", Key.ENTER);
  const row = await waitInPage<string>(driver, `(${SCREEN_ROWS}).find((row) => /^cols=\\d+$/.test(row))`);
  await waitForLastRow(driver, PROMPT);
  return Number(row.slice("cols=".length));
}

describe("the terminal's tools and the assistant's answers in the real program", () => {
  const program = useSignedInProgram({ shell: true, messages: true, catchLinks: true });
  let messages: MessagesStandIn;
  let app: App;
  let linkLog: string;

  before(async () => {
    ({ app } = program);
    messages = program.messages!;
    linkLog = program.linkLog!;
    await openSelfPacedTerminal(app.driver);
  });

  test("Ctrl+Shift+C copies the selection to the clipboard and sends nothing to the shell", async () => {
    const { driver } = app;
    await runInShell(driver, "clear; echo copy-me-4711", "copy-me-4711");
    setClipboard("stale");
    const at = await waitInPage<{ x: number; y: number }>(driver, textCentre("copy-me-4711"));
    // A double click selects the word under the pointer.
    await driver.actions().move({ x: at.x, y: at.y }).doubleClick().perform();
    await typeInTerminal(driver, Key.chord(Key.CONTROL, Key.SHIFT, "c"));
    await waitFor(() => readClipboard() === "copy-me-4711" || undefined, "the clipboard to hold the selection");
    assert.equal(await driver.executeScript(`return ${LAST_ROW};`), PROMPT, "nothing reached the shell's input");
  });

  test("Ctrl+Shift+V and Shift+Insert paste the clipboard; two lines wait on the prompt for Enter", async () => {
    const { driver } = app;
    await clearTerminal(driver);
    setClipboard("echo pasted-$((40+2))");
    await typeInTerminal(driver, Key.chord(Key.CONTROL, Key.SHIFT, "v"));
    await waitForLastRow(driver, `${PROMPT} echo pasted-$((40+2))`);
    await typeInTerminal(driver, Key.ENTER);
    await waitForLastRow(driver, PROMPT);
    assert.ok((await screenRows(driver)).includes("pasted-42"));

    setClipboard("echo by-shift-insert");
    await typeInTerminal(driver, Key.chord(Key.SHIFT, Key.INSERT));
    await waitForLastRow(driver, `${PROMPT} echo by-shift-insert`);
    await typeInTerminal(driver, Key.ENTER);
    await waitInPage(driver, `(${SCREEN_ROWS}).includes("by-shift-insert")`);
    await waitForLastRow(driver, PROMPT);

    // The shell asked for bracketed paste: a pasted line break is not Enter.
    await clearTerminal(driver);
    setClipboard("echo first-$((1+1))\necho second-$((2+1))");
    await typeInTerminal(driver, Key.chord(Key.CONTROL, Key.SHIFT, "v"));
    await waitForLastRow(driver, "echo second-$((2+1))");
    await driver.sleep(1000);
    let rows = (await screenRows(driver)).filter((row) => row !== "");
    assert.deepEqual(rows, [`${PROMPT} echo first-$((1+1))`, "echo second-$((2+1))"], "nothing ran before Enter");
    await typeInTerminal(driver, Key.ENTER);
    await waitForLastRow(driver, PROMPT);
    rows = await screenRows(driver);
    assert.ok(rows.includes("first-2") && rows.includes("second-3"), rows.join("\n"));
  });

  // Under Wayland no Debian tool drives the headless compositor's pointer; the journeys have a keyboard only.
  const realPointer = x11Only("the X server's own pointer is moved and clicked with xdotool");
  test("a printed address opens with Ctrl+click in the system's handler, and the window stays where it was", { skip: realPointer }, async () => {
    const { driver } = app;
    const url = "http://127.0.0.1:8000/qlm-terminal-link";
    const xdotool = (...args: string[]) => execFileSync("xdotool", args);
    // The X server's own pointer and keyboard; the page fills the window.
    const window = windowId();
    const pointerAt = (x: number, y: number) => xdotool("mousemove", "--window", window, String(x), String(y));
    const linkMarked = `!!document.querySelector(".terminal-panel .xterm-screen.xterm-cursor-pointer")`;
    // The pointer rests on the first row while the address is printed onto it, as after `clear`.
    await typeInTerminal(driver, "clear", Key.ENTER);
    await waitForLastRow(driver, PROMPT);
    const firstRow = await waitInPage<{ x: number; y: number }>(driver, textCentre(PROMPT));
    pointerAt(firstRow.x, firstRow.y);
    await runInShell(driver, `clear; echo "Serving at ${url} now"`, `Serving at ${url} now`);
    const before = await driver.getCurrentUrl();
    const at = await waitInPage<{ x: number; y: number }>(driver, textCentre("127.0.0.1:8000"));
    assert.equal(at.y, firstRow.y, "the address is on the row under the pointer");
    pointerAt(at.x - 12, at.y);
    pointerAt(at.x, at.y);
    await waitInPage(driver, linkMarked);
    const opened = () => existsSync(linkLog) && readFileSync(linkLog, "utf8").includes(url);
    xdotool("click", "1");
    await driver.sleep(1500);
    assert.equal(opened(), false, "a click without Ctrl opens nothing");
    xdotool("keydown", "ctrl");
    xdotool("click", "1");
    xdotool("keyup", "ctrl");
    await waitFor(() => opened() || undefined, "the link to reach the system's handler");
    assert.equal(await driver.getCurrentUrl(), before);
    assert.ok(before.startsWith(APP_ORIGIN));
    // The pointer leaves the terminal: the later journeys hover with the driver's own pointer.
    pointerAt(0, 0);
    await waitInPage(driver, `!(${linkMarked})`);
  });

  test("Ctrl+Shift+F finds a word in the scrollback; Escape closes the bar and the keys go to the shell again", async (t) => {
    const { driver } = app;
    await runInShell(driver, "clear; echo needle-in-$((3*3)); seq 1 400", "400");
    assert.ok(!(await screenRows(driver)).includes("needle-in-9"), "the word has scrolled out of view");
    await typeInTerminal(driver, Key.chord(Key.CONTROL, Key.SHIFT, "f"));
    await waitInPage(driver, `document.activeElement?.getAttribute("aria-label") === "Find in terminal"`);
    assert.equal(await driver.executeScript(`return ${LAST_ROW};`), PROMPT, "the chord reached no shell");
    await press(driver, "needle-in-9");
    await press(driver, Key.ENTER);
    await waitInPage(driver, `(${SCREEN_ROWS}).includes("needle-in-9")`);
    t.diagnostic(`find bar: ${await screenshot(driver, "terminal-find")}`);
    await press(driver, "zzz-not-there", Key.ENTER);
    await waitForText(driver, "No matches");
    await press(driver, Key.ESCAPE);
    await waitInPage(driver, `!document.querySelector('[role="search"][aria-label="Find in terminal"]')`);
    assert.equal((await focused(driver)).terminal, true, "the focus is back in the terminal");
    await typeInTerminal(driver, "clear", Key.ENTER);
    await waitForLastRow(driver, PROMPT);
  });

  test("Ctrl+= grows the font and the shell's columns shrink; Ctrl+- and Ctrl+0 go back; the size is stored", async () => {
    const { driver } = app;
    const fontSize = () => driver.executeScript<string>(`return getComputedStyle(document.querySelector(".terminal-panel .xterm-rows")).fontSize;`);
    assert.equal(await fontSize(), "13px");
    const normal = await tputCols(driver);
    for (let i = 0; i < 5; i++) await typeInTerminal(driver, Key.chord(Key.CONTROL, "="));
    await waitInPage(driver, `getComputedStyle(document.querySelector(".terminal-panel .xterm-rows")).fontSize === "18px"`);
    // The shell is told the new size once the widget has measured the new glyphs.
    let larger = await tputCols(driver);
    for (let tries = 0; tries < 10 && larger >= normal; tries++) larger = await tputCols(driver);
    assert.ok(larger < normal, `${larger} columns at 18 px, ${normal} at 13 px`);
    assert.equal(await driver.executeScript(`return localStorage.getItem("qlm_terminal_font_size");`), "18");
    await typeInTerminal(driver, Key.chord(Key.CONTROL, "-"));
    await waitInPage(driver, `getComputedStyle(document.querySelector(".terminal-panel .xterm-rows")).fontSize === "17px"`);
    await typeInTerminal(driver, Key.chord(Key.CONTROL, "0"));
    await waitInPage(driver, `getComputedStyle(document.querySelector(".terminal-panel .xterm-rows")).fontSize === "13px"`);
    let back = await tputCols(driver);
    for (let tries = 0; tries < 10 && back !== normal; tries++) back = await tputCols(driver);
    assert.equal(back, normal);
    assert.equal(await driver.executeScript(`return localStorage.getItem("qlm_terminal_font_size");`), "13");
  });

  test("the right-click menu offers Copy, Paste, Select all, Clear and Find, by mouse and by keyboard", async () => {
    const { driver } = app;
    await runInShell(driver, "clear; echo menu-line", "menu-line");
    const at = await waitInPage<{ x: number; y: number }>(driver, textCentre("menu-line"));
    await driver.actions().move({ x: at.x, y: at.y }).contextClick().perform();
    const items = await waitInPage<string[]>(
      driver,
      `(() => { const menu = document.querySelector('[role="menu"]'); return menu && [...menu.querySelectorAll('[role="menuitem"]')].map((b) => b.firstChild.textContent); })()`,
    );
    assert.deepEqual(items, ["Copy", "Paste", "Select all", "Clear", "Find"]);
    // Nothing is selected: Copy is offered disabled and the focus starts on Paste. The keyboard
    // walks the menu: Select all, then Copy from a menu opened again.
    assert.equal((await focused(driver)).label, "PasteCtrl+Shift+V");
    await press(driver, Key.ARROW_DOWN);
    assert.equal((await focused(driver)).label, "Select all");
    setClipboard("stale");
    await press(driver, Key.ENTER);
    await driver.actions().move({ x: at.x, y: at.y }).contextClick().perform();
    await waitInPage(driver, `document.activeElement?.getAttribute("role") === "menuitem"`);
    assert.equal((await focused(driver)).label, "CopyCtrl+Shift+C");
    await press(driver, Key.ENTER);
    await waitFor(() => readClipboard().includes("menu-line") || undefined, "Copy to put the selected text on the clipboard");
    await driver.actions().move({ x: at.x, y: at.y }).contextClick().perform();
    await waitInPage(driver, `!!document.querySelector('[role="menu"]')`);
    await driver.findElement(By.xpath('//*[@role="menuitem"][normalize-space(.)="Clear"]')).click();
    await waitInPage(driver, `!(${SCREEN_ROWS}).includes("menu-line")`);
    await press(driver, Key.ESCAPE);
    assert.equal(await driver.executeScript(`return !!document.querySelector('[role="menu"]');`), false);
  });

  test("Tab stays in the shell; F6, Shift+F6, Ctrl+Tab and Ctrl+Shift+Tab move between the view's regions", async (t) => {
    const { driver } = app;
    // With the chat open its question box is a region of its own.
    await driver.findElement(By.css("button[aria-label='TA Assistant']")).click();
    await waitInPage(driver, `!!document.querySelector('[data-region="chat"] textarea')`);
    const textarea = await driver.findElement(By.css(".terminal-panel .xterm-helper-textarea"));
    assert.equal(await textarea.getAttribute("aria-label"), "Terminal");
    const description = await driver.executeScript<string>(
      `return document.getElementById(document.querySelector(".terminal-panel .xterm-helper-textarea").getAttribute("aria-describedby")).textContent;`,
    );
    assert.match(description, /F6 or Ctrl\+Tab to move to the next part of the window/);

    // From the lesson column, Tab walks on into the terminal and the hint shows.
    await driver.executeScript(`document.querySelector('[data-region="lesson"] button').focus();`);
    for (let i = 0; i < 60 && !(await focused(driver)).terminal; i++) await press(driver, Key.TAB);
    assert.equal((await focused(driver)).terminal, true, "Tab reaches the terminal");
    await waitInPage(driver, `document.querySelector(".terminal-hint")?.textContent.includes("F6")`);

    // Tab completes in the shell and the focus stays.
    await typeInTerminal(driver, "clear", Key.ENTER);
    await waitForLastRow(driver, PROMPT);
    await typeInTerminal(driver, "ech", Key.TAB);
    await waitForLastRow(driver, `${PROMPT} echo`);
    await typeInTerminal(driver, "tab-completed", Key.ENTER);
    await waitInPage(driver, `(${SCREEN_ROWS}).includes("tab-completed")`);
    assert.equal((await focused(driver)).terminal, true);
    await press(driver, Key.chord(Key.SHIFT, Key.TAB));
    assert.equal((await focused(driver)).terminal, true, "Shift+Tab stays in the shell too");

    await press(driver, Key.F6);
    assert.deepEqual(await focused(driver), { terminal: false, region: "chat", label: "Ask a question…" });
    await press(driver, Key.F6);
    assert.equal((await focused(driver)).region, "header");
    await press(driver, Key.chord(Key.SHIFT, Key.F6));
    assert.equal((await focused(driver)).region, "chat");
    await press(driver, Key.chord(Key.SHIFT, Key.F6));
    assert.equal((await focused(driver)).terminal, true);
    await driver.executeScript(
      `window.__keys = []; document.addEventListener("keydown", (e) => window.__keys.push([e.key, e.code, e.ctrlKey, e.shiftKey].join(" ")), true);`,
    );
    await press(driver, Key.chord(Key.CONTROL, Key.SHIFT, Key.TAB));
    t.diagnostic(`keys seen: ${JSON.stringify(await driver.executeScript("return window.__keys;"))}`);
    const previous = await focused(driver);
    assert.equal(previous.terminal, false);
    assert.equal(previous.region, "lesson");
    await press(driver, Key.chord(Key.CONTROL, Key.TAB));
    assert.equal((await focused(driver)).terminal, true);
    await press(driver, Key.chord(Key.CONTROL, Key.TAB));
    assert.equal((await focused(driver)).region, "chat");
    assert.equal(await driver.executeScript(`return ${LAST_ROW};`), PROMPT, "no region key reached the shell");
    // The driver may still count a chord's modifier as held: release everything.
    await driver.actions().clear();
    // Closed again, the focus goes back to its launcher in the header.
    await driver.findElement(By.css("button[aria-label='Close']")).click();
    assert.deepEqual(await focused(driver), { terminal: false, region: "header", label: "TA Assistant" });
  });

  test("an assistant answer in Markdown shows its heading, list, link and highlighted Python, and its script never runs", async (t) => {
    const { driver } = app;
    await driver.findElement(By.css("button[aria-label='TA Assistant']")).click();
    messages.answerNext(
      [
        "## Loops in Python",
        "",
        "A loop repeats **work**:",
        "",
        "- `for` walks a sequence",
        "- `while` runs while a test holds",
        "",
        "See [the tutorial](https://docs.python.org/3/tutorial/controlflow.html).",
        "",
        "```python",
        "for n in range(3):",
        '    print("n is", n)  # count',
        "```",
        "",
        '<img src="nowhere.png" onerror="document.title = \'xss\'; window.__answerXss = 1">',
        "<script>window.__answerXss = 2</script>",
        "[click me](javascript:window.__answerXss=3)",
      ].join("\n"),
    );
    await driver.findElement(By.css("textarea[placeholder='Ask a question…']")).sendKeys("how do loops work", Key.ENTER);
    await waitForText(driver, "Loops in Python");
    const shown = await driver.executeScript<Record<string, unknown>>(
      `const bubble = [...document.querySelectorAll('[data-role="assistant"]')].pop();
       return {
         heading: bubble.querySelector("h2")?.textContent,
         items: [...bubble.querySelectorAll("li")].map((li) => li.textContent),
         strong: bubble.querySelector("strong")?.textContent,
         link: [bubble.querySelector("a")?.getAttribute("href"), bubble.querySelector("a")?.getAttribute("target")],
         keywords: [...bubble.querySelectorAll("pre code .token.keyword")].map((t) => t.textContent),
         comment: bubble.querySelector("pre code .token.comment")?.textContent,
         copy: bubble.querySelector(".chat-code-bar button")?.getAttribute("aria-label"),
         scripts: bubble.querySelectorAll("script").length,
         handlers: [...bubble.querySelectorAll("*")].some((el) => [...el.attributes].some((a) => a.name.startsWith("on"))),
         scriptLinks: [...bubble.querySelectorAll("a")].filter((a) => /^javascript:/i.test(a.getAttribute("href") ?? "")).length,
         user: [...document.querySelectorAll('[data-role="user"]')].pop().innerHTML,
       };`,
    );
    assert.deepEqual(shown, {
      heading: "Loops in Python",
      items: ["for walks a sequence", "while runs while a test holds"],
      strong: "work",
      link: ["https://docs.python.org/3/tutorial/controlflow.html", "_blank"],
      keywords: ["for", "in", "print"],
      comment: "# count",
      copy: "Copy code",
      scripts: 0,
      handlers: false,
      scriptLinks: 0,
      user: "how do loops work",
    });
    await driver.sleep(1000);
    assert.equal(await driver.executeScript(`return [window.__answerXss ?? null, document.title];`).then((v) => (v as unknown[])[0]), null);
    t.diagnostic(`answer: ${await screenshot(driver, "chat-markdown-answer")}`);

    // The code block's copy button puts the code on the clipboard; the link opens outside.
    setClipboard("stale");
    await driver.findElement(By.css('[data-role="assistant"] .chat-code-bar button')).click();
    await waitFor(() => readClipboard() === 'for n in range(3):\n    print("n is", n)  # count' || undefined, "the code on the clipboard");
    await driver.findElement(By.xpath('//*[@data-role="assistant"]//a[normalize-space()="the tutorial"]')).click();
    await waitFor(
      () => (existsSync(linkLog) && readFileSync(linkLog, "utf8").includes("https://docs.python.org/3/tutorial/controlflow.html")) || undefined,
      "the answer's link to open outside",
    );
    assert.ok((await driver.getCurrentUrl()).startsWith(APP_ORIGIN));
  });
});

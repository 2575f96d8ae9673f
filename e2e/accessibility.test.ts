// What a student with low vision or a screen reader gets from the real program: on the sign-in
// screen, the lobby and the live classroom, every visible text against what the engine draws
// behind it in both themes (4.5:1, 3:1 for large text), and the accessibility tree the program
// exposes over AT-SPI on a private accessibility bus: landmarks, headings, named controls, and the
// polite announcements of the class changing. Captures in both themes go to $QLM_E2E_SHOTS.

import assert from "node:assert/strict";
import { before, describe, test, type TestContext } from "node:test";
import { By, type WebDriver } from "selenium-webdriver";
import { LIVE_COURSE_ID } from "../devcloud/seed/catalogue.ts";
import { formatCursor } from "../model/cursor.ts";
import { startAccessibilityBus, type AccessibilityBus, type AccessibleNode } from "./accessibility-bus.ts";
import { useSignedInProgram } from "./fixture.ts";
import { navigateTo, waitInPage, type App } from "./harness.ts";
import { restoreSeededBroadcasts, writeBroadcast, writeSession } from "./instructor.ts";
import { contrastFailures, countedTexts, describeFailures } from "./page-contrast.ts";
import { requestLink, screenshot, waitForSignInScreen, waitForText } from "./student.ts";

const COURSE = LIVE_COURSE_ID;
const LESSON_IDS = ["py-variables", "py-loops"];
const EMAIL = "student@example.com";

async function instructorAt(lesson: number, step: number, action = 0): Promise<void> {
  await writeSession(COURSE, {
    live: true,
    cursor: formatCursor(COURSE, lesson, step, action),
    activeLessonId: LESSON_IDS[lesson],
    activeStepId: "",
    started_at: Date.now() - 60_000,
  });
}

async function setTheme(driver: WebDriver, theme: "dark" | "light"): Promise<void> {
  // The palette follows the attribute alone; no view re-renders for it.
  await driver.executeScript(`document.documentElement.dataset.theme = arguments[0];`, theme);
  // Controls fade to their new colours: the check reads the colours they end on.
  await waitInPage(driver, `document.getAnimations().every((a) => !(a instanceof CSSTransition))`, 30_000);
  await driver.executeAsyncScript("const done = arguments[0]; requestAnimationFrame(() => requestAnimationFrame(() => done()));");
}

/** Checks every visible text in both themes, captures both, and leaves the dark theme on. */
async function checkContrast(t: TestContext, driver: WebDriver, screen: string): Promise<void> {
  for (const theme of ["light", "dark"] as const) {
    await setTheme(driver, theme);
    const counted = await countedTexts(driver);
    assert.ok(counted > 3, `${screen} (${theme}): only ${counted} texts were found to check`);
    const failures = await contrastFailures(driver);
    t.diagnostic(`${screen} (${theme}): ${counted} texts checked; capture ${await screenshot(driver, `a11y-${screen}-${theme}`)}`);
    assert.equal(failures.length, 0, `${screen} (${theme}) has text below its contrast threshold:\n${describeFailures(failures)}`);
  }
}

const landmark = (node: AccessibleNode) => node.attributes["xml-roles"] ?? "";

/** The document's part of the tree: the nodes under the web view's document. */
function documentNodes(tree: AccessibleNode[]): AccessibleNode[] {
  const start = tree.findIndex((node) => node.role === "document web");
  assert.ok(start >= 0, `no web document in the accessibility tree: ${JSON.stringify(tree.slice(0, 20))}`);
  const depth = tree[start].depth;
  const end = tree.findIndex((node, index) => index > start && node.depth <= depth);
  return tree.slice(start, end < 0 ? undefined : end);
}

/** Waits until the tree's document holds every expected node, and returns the document's nodes. */
async function waitForTree(
  bus: AccessibilityBus,
  app: App,
  expected: Array<(node: AccessibleNode) => boolean>,
  what: string,
): Promise<AccessibleNode[]> {
  const deadline = Date.now() + 60_000;
  let last: AccessibleNode[] = [];
  let missing = expected;
  while (Date.now() < deadline) {
    try {
      last = documentNodes(await bus.tree(app.pid()));
      missing = expected.filter((matches) => !last.some(matches));
      if (missing.length === 0) return last;
    } catch {
      // the tree is still being built
    }
    await new Promise((r) => setTimeout(r, 500));
  }
  const summary = last.map((n) => `${"  ".repeat(Math.min(n.depth, 30))}${n.role} "${n.name}" ${JSON.stringify(n.attributes)}`).join("\n");
  throw new Error(`${what}: ${missing.length} expected nodes never appeared (${missing.map(String).join("; ")}) in:\n${summary}`);
}

const is = (role: string, name?: string) => (node: AccessibleNode) => node.role === role && (name === undefined || node.name === name);
const isLandmark = (kind: string, name?: string) => (node: AccessibleNode) =>
  landmark(node).split(" ").includes(kind) && (name === undefined || node.name === name);
// Names as read out: a heading drawn in capitals by its style is read in capitals.
const isHeading = (name: string, level: number) => (node: AccessibleNode) =>
  node.role === "heading" && node.name.toLowerCase() === name.toLowerCase() && node.attributes.level === String(level);

/** Every control a student can press has a name a screen reader can say. */
function assertControlsNamed(nodes: AccessibleNode[], screen: string): void {
  const controls = nodes.filter((node) => ["push button", "toggle button", "entry", "slider", "link", "check box"].includes(node.role));
  assert.ok(controls.length > 0, `${screen}: no controls in the tree`);
  const unnamed = controls.filter((node) => node.name.trim() === "");
  assert.deepEqual(unnamed, [], `${screen}: controls without a name`);
}

async function waitForAnnouncement(driver: WebDriver, text: string): Promise<void> {
  await waitInPage(driver, `document.querySelector("[data-announcer]")?.textContent === ${JSON.stringify(text)}`, 30_000);
}

describe("accessibility of the real program", () => {
  // The sign-in itself is the first test's journey.
  const program = useSignedInProgram({
    shell: true,
    student: null,
    restoreCourses: [COURSE],
    beforeProgram: async (defer) => {
      await writeSession(COURSE, { live: false });
      await restoreSeededBroadcasts(COURSE);
      bus = await startAccessibilityBus();
      defer(() => bus.stop());
      return bus.env;
    },
  });
  let bus: AccessibilityBus;
  let app: App;
  let driver: WebDriver;

  before(async () => {
    ({ app } = program);
    driver = app.driver;
  });

  test("the sign-in screen: readable in both themes, and named for a screen reader", async (t) => {
    await waitForSignInScreen(driver);
    await checkContrast(t, driver, "signin");
    const nodes = await waitForTree(
      bus,
      app,
      [
        isLandmark("banner"),
        isLandmark("main"),
        isHeading("Sign in", 1),
        is("entry", "Email address"),
        is("push button", "Send Sign-In Link"),
      ],
      "sign-in screen",
    );
    assertControlsNamed(nodes, "sign-in screen");

    // The check-your-email card, with the muted waiting line.
    const link = await requestLink(driver, EMAIL, EMAIL);
    await checkContrast(t, driver, "signin-card");
    await waitForTree(bus, app, [isHeading("Check your email", 1), is("push button", "Use a different email")], "check-your-email card");
    // What counts is the program signing in; the relay page may report late on a busy machine.
    const state = await program.browser.openLink(link).catch((error: unknown) => `not reported (${String(error).split("\n")[0]})`);
    await waitForText(driver, "Sign out", 120_000).catch((error: unknown) => {
      throw new Error(`The program did not sign in; the relay page: ${state}`, { cause: error });
    });
  });

  test("the lobby: readable in both themes, with its landmarks and named controls", async (t) => {
    await waitForText(driver, "Python Foundations (Live)");
    await writeSession(COURSE, { live: true, cursor: formatCursor(COURSE, 0, 0, 0), activeLessonId: LESSON_IDS[0], started_at: Date.now() - 60_000 });
    await waitForText(driver, "LIVE — Join");
    await checkContrast(t, driver, "lobby");
    const nodes = await waitForTree(
      bus,
      app,
      [
        isLandmark("banner"),
        isLandmark("main"),
        isHeading("Your Courses", 1),
        is("push button", "Sign out"),
        is("push button", "Switch to light mode"),
        (node) => node.role === "push button" && node.name.includes("Python Foundations (Live)"),
      ],
      "lobby",
    );
    assertControlsNamed(nodes, "lobby");
  });

  test("the live classroom: readable in both themes, landmarks and headings, changes announced", async (t) => {
    await writeSession(COURSE, { live: false });
    await navigateTo(driver, `/courses/${COURSE}/live`);
    await waitForText(driver, "Waiting for the instructor to start the session…");
    await checkContrast(t, driver, "classroom-waiting");

    await instructorAt(0, 1);
    await waitForAnnouncement(driver, "The class is live");
    await driver.findElement(By.css('button[aria-label="Lesson"]')).click();
    await waitForText(driver, "You are on the live step");
    await checkContrast(t, driver, "classroom-lesson");

    // The instructor moves on; the student steps back into review.
    await instructorAt(0, 2);
    await waitForAnnouncement(driver, "Instructor is on step 3");
    await driver.findElement(By.xpath(`//button[.//span[@data-step-number and text()="01"]]`)).click();
    await waitForAnnouncement(driver, "Review mode");
    await waitForText(driver, "Return to live");
    await checkContrast(t, driver, "classroom-review");

    // Pushed code with a comment (the muted syntax colour), and the notice toast. The action's
    // cursor takes the student back to the live step.
    await writeBroadcast(COURSE, LESSON_IDS[0], {
      action: "code_snippet",
      language: "python",
      code: '# greet the class\nname = "Ada"\nprint(f"Hello {name}", 42)\n',
      cursor: formatCursor(COURSE, 0, 2, 1),
    });
    await waitForText(driver, "greet the class");
    await driver.findElement(By.css('button[aria-label="TA Assistant"]')).click();
    await waitForText(driver, "Ask me anything about the current lesson.");
    await checkContrast(t, driver, "classroom-snippet-chat");

    const nodes = await waitForTree(
      bus,
      app,
      [
        isLandmark("banner"),
        isLandmark("main"),
        isLandmark("navigation", "Lesson plan"),
        isLandmark("complementary", "TA Assistant"),
        isHeading("Lesson Plan", 2),
        isHeading("Step Guide", 2),
        isHeading("Terminal", 2),
        isHeading("TA Assistant", 2),
        (node) => node.role === "heading" && node.attributes.level === "1",
        is("push button", "Courses"),
        is("push button", "Decrease font size"),
        is("toggle button", "Lesson"),
        is("push button", "Dismiss"),
        is("push button", "Close"),
        is("push button", "Send"),
        // The page-wide polite region the announcements go through.
        (node) => node.attributes["container-live"] === "polite" || node.attributes.live === "polite",
      ],
      "live classroom",
    );
    assertControlsNamed(nodes, "live classroom");

    // Copying the pushed code says so.
    // Beside the open chat the snippet's buttons may show their icons alone: found by their names.
    const named = (name: string) => `[...document.querySelectorAll("button")].find((b) => (b.getAttribute("aria-label") ?? b.textContent.trim()) === ${JSON.stringify(name)})`;
    await driver.executeScript(`${named("Copy")}.click();`);
    await waitInPage(driver, `!!${named("Copied")}`);
    await waitForAnnouncement(driver, "Copied");

    await writeSession(COURSE, { live: false });
    await waitForAnnouncement(driver, "The class has ended");
  });
});

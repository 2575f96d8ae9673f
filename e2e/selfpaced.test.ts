// The self-paced player in the real program against the local cloud: its layout in both themes,
// marking steps complete with the progress read back from the cloud after a restart of the program,
// replaying the seeded recording, every control by keyboard, the terminal and the assistant chat
// beside the lesson, and progress writes the cloud refuses. Window captures go to $QLM_E2E_SHOTS.

import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { before, describe, test } from "node:test";
import { By, Key, type WebDriver } from "selenium-webdriver";
import { LOCAL_CLOUD_URLS, PROJECT_ID } from "../devcloud/config.ts";
import { SELF_PACED_COURSE_ID } from "../devcloud/seed/catalogue.ts";
import { useSignedInProgram } from "./fixture.ts";
import { ROOT, waitInPage, type App } from "./harness.ts";
import { assertTabReachesEveryControl } from "./keyboard.ts";
import type { MessagesStandIn } from "./messages-api.ts";
import { screenshot, waitForText } from "./student.ts";
import { openSelfPacedTerminal, PROMPT, typeInTerminal, waitForLastRow } from "./terminal-page.ts";

const STUDENT = "student@example.com";
const ANSWER = "Open index.html in your browser to see it.";
const ADMIN = { authorization: "Bearer owner", "content-type": "application/json" };
const DOCUMENTS = `${LOCAL_CLOUD_URLS.firestore}/v1/projects/${PROJECT_ID}/databases/(default)/documents`;

async function studentUid(email: string): Promise<string> {
  const response = await fetch(`${LOCAL_CLOUD_URLS.auth}/identitytoolkit.googleapis.com/v1/projects/${PROJECT_ID}/accounts:lookup`, {
    method: "POST",
    headers: ADMIN,
    body: JSON.stringify({ email: [email] }),
  });
  const body = (await response.json()) as { users?: { localId: string }[] };
  assert.ok(body.users?.[0], `the Auth emulator knows ${email}`);
  return body.users[0].localId;
}

const progressPath = (uid: string) => `progress/${uid}/courses/${SELF_PACED_COURSE_ID}`;

interface StoredProgress {
  completed_lessons: string[];
  step_completions: Record<string, unknown>;
}

/** The student's progress document as the cloud holds it, or undefined. */
async function storedProgress(uid: string): Promise<StoredProgress | undefined> {
  const response = await fetch(`${LOCAL_CLOUD_URLS.firestore}/emulator/v1/projects/${PROJECT_ID}:export`, { headers: ADMIN });
  assert.ok(response.ok, `export answered HTTP ${response.status}`);
  const { documents } = (await response.json()) as { documents: Record<string, StoredProgress> };
  return documents[progressPath(uid)];
}

async function deleteProgress(uid: string): Promise<void> {
  const response = await fetch(`${DOCUMENTS}:commit`, {
    method: "POST",
    headers: ADMIN,
    body: JSON.stringify({ writes: [{ delete: `projects/${PROJECT_ID}/databases/(default)/documents/${progressPath(uid)}` }] }),
  });
  assert.ok(response.ok, `deleting the progress answered HTTP ${response.status}`);
}

const FIRESTORE_RULES = readFileSync(join(ROOT, "cloud", "firestore.rules"), "utf8");
const PROGRESS_RULE = "allow read, write: if signedIn() && request.auth.uid == uid;";

/** Makes the local Firestore enforce `text` instead of the project's rules. */
async function enforceFirestoreRules(text: string): Promise<void> {
  const response = await fetch(`${LOCAL_CLOUD_URLS.firestore}/emulator/v1/projects/${PROJECT_ID}:securityRules`, {
    method: "PUT",
    body: JSON.stringify({ rules: { files: [{ name: "firestore.rules", content: text }] } }),
  });
  assert.ok(response.ok, `replacing the rules answered HTTP ${response.status}: ${await response.text()}`);
}

async function restoreProgress(uid: string, progress: StoredProgress): Promise<void> {
  const response = await fetch(`${LOCAL_CLOUD_URLS.firestore}/emulator/v1/projects/${PROJECT_ID}:load`, {
    method: "POST",
    headers: ADMIN,
    body: JSON.stringify({ documents: { [progressPath(uid)]: progress } }),
  });
  assert.ok(response.ok, `restoring the progress answered HTTP ${response.status}`);
}

const text = (driver: WebDriver, selector: string) =>
  driver.executeScript<string | null>(`return document.querySelector(arguments[0])?.textContent ?? null`, selector);

const buttonNamed = (driver: WebDriver, name: string) => driver.findElement(By.xpath(`//button[normalize-space()=${JSON.stringify(name)}]`));

const hasButton = (driver: WebDriver, name: string) =>
  driver.executeScript<boolean>(
    `return [...document.querySelectorAll("button")].some((b) => b.textContent.trim() === arguments[0]);`,
    name,
  );

/** The step strip's buttons: their text and whether they carry the completed mark. */
const stepButtons = (driver: WebDriver) =>
  driver.executeScript<{ text: string; done: boolean }[]>(
    `return [...document.querySelectorAll("[data-step-number]")].map((n) => {
       const button = n.closest("button");
       return { text: button.textContent.trim(), done: !!button.querySelector(".lucide-circle-check-big") };
     });`,
  );

async function clickStep(driver: WebDriver, number: string): Promise<void> {
  const button = await driver.findElement(By.xpath(`//button[.//*[normalize-space()=${JSON.stringify(number)}]]`));
  await driver.executeScript(`arguments[0].scrollIntoView({ inline: "nearest", block: "nearest" })`, button);
  await button.click();
}

async function waitForPercents(driver: WebDriver, lesson: string, course: string): Promise<void> {
  await waitInPage(
    driver,
    `document.querySelector("[data-lesson-percent]")?.textContent === ${JSON.stringify(lesson)} &&
     document.querySelector("[data-course-percent]")?.textContent === ${JSON.stringify(course)}`,
  );
}

async function toggleTheme(driver: WebDriver, to: "light" | "dark"): Promise<void> {
  await driver.findElement(By.css(`button[aria-label='Switch to ${to} mode']`)).click();
  await waitInPage(driver, `document.documentElement.dataset.theme === ${JSON.stringify(to)}`);
}

describe("the self-paced player in the real program", () => {
  const program = useSignedInProgram({ shell: true, messages: true, student: STUDENT });
  let messages: MessagesStandIn;
  let app: App;
  let uid: string;

  const openCourse = async () => {
    await openSelfPacedTerminal(app.driver);
    await waitForText(app.driver, "Your first HTML page");
  };

  before(async () => {
    ({ app } = program);
    messages = program.messages!;
    uid = await studentUid(STUDENT);
    // A fresh start for this student's progress in the course, whatever an earlier run left.
    await deleteProgress(uid);
    await openCourse();
  });

  test("the header, the three columns and the step video, in both themes", async (t) => {
    const { driver } = app;
    await waitForPercents(driver, "0%", "0%");
    // The recording's button comes with the lesson's timeline, which loads after the lessons.
    await waitForText(driver, "Watch recording");
    const page = await driver.executeScript<string>("return document.body.textContent");
    for (const line of ["Back", "Build Your First Web Page", "Self-paced", "Lesson progress", "Watch recording", "Lesson Plan", "Step Guide", "Step 1 / 3", "Terminal", "Your local machine", "Mark complete"]) {
      assert.ok(page.includes(line), `the player shows "${line}"`);
    }
    // The progress document is created on the first visit.
    assert.deepEqual(await storedProgress(uid).then((p) => p && { lessons: p.completed_lessons, steps: p.step_completions }), { lessons: [], steps: {} });

    const layout = await driver.executeScript<Record<string, number>>(
      `const box = (el) => el.getBoundingClientRect();
       const header = document.querySelector("header");
       const plan = [...document.querySelectorAll("span")].find((s) => s.textContent === "Lesson Plan");
       const guide = [...document.querySelectorAll("span")].find((s) => s.textContent === "Step Guide");
       const video = document.querySelector("[data-placement]");
       return {
         header: box(header).height,
         planRight: box(plan.closest("aside")).right,
         guideLeft: box(guide.closest("section")).left,
         guideRight: box(guide.closest("section")).right,
         terminalLeft: box(document.querySelector(".terminal-panel")).left,
         videoWidth: box(video).width,
         videoLeft: box(video).left,
         windowWidth: innerWidth,
       };`,
    );
    assert.equal(layout.header, 52);
    assert.equal(layout.planRight, 260);
    assert.equal(layout.guideLeft, 260);
    assert.equal(layout.guideRight, 680);
    assert.ok(layout.terminalLeft >= 680, "the terminal fills the right column");
    // The first step's video is placed "full": across the centre column, above the step guide.
    assert.ok(layout.videoLeft > 260 && layout.videoLeft < 300 && layout.videoWidth > 360, `full-width video: ${JSON.stringify(layout)}`);
    t.diagnostic(`dark: ${await screenshot(driver, "selfpaced-dark")}`);

    // The second step's video is an "overlay": 320 px at the top of the terminal column.
    await buttonNamed(driver, "Next").click();
    await waitForText(driver, "Step 2 / 3");
    const overlay = await driver.executeScript<{ width: number; left: number }>(
      `const b = document.querySelector("[data-placement='overlay']").getBoundingClientRect(); return { width: b.width, left: b.left };`,
    );
    assert.equal(overlay.width, 320);
    assert.ok(overlay.left >= 680);
    await toggleTheme(driver, "light");
    t.diagnostic(`light: ${await screenshot(driver, "selfpaced-overlay-light")}`);
    await toggleTheme(driver, "dark");
    await clickStep(driver, "01");
    await waitForText(driver, "Step 1 / 3");
  });

  test("marking steps complete shows the percentages and survives a restart of the program", async () => {
    let { driver } = app;
    await buttonNamed(driver, "Mark complete").click();
    await waitForPercents(driver, "33%", "0%");
    assert.deepEqual((await stepButtons(driver)).map((b) => b.done), [true, false, false]);
    assert.equal(await hasButton(driver, "Mark complete"), false, "the completed step offers no mark complete");

    for (const [number, lesson, course] of [
      ["02", "67%", "0%"],
      ["03", "100%", "50%"],
    ]) {
      await clickStep(driver, number);
      await buttonNamed(driver, "Mark complete").click();
      await waitForPercents(driver, lesson, course);
    }
    const stored = await storedProgress(uid);
    assert.deepEqual(stored?.completed_lessons, ["html-basics"]);
    assert.deepEqual(Object.keys(stored?.step_completions ?? {}).sort(), ["html-basics:create-file", "html-basics:headings", "html-basics:intro-video"]);

    app = await program.restart();
    driver = app.driver;
    await waitForText(driver, "Sign out");
    await openCourse();
    await waitForPercents(driver, "100%", "50%");
    assert.deepEqual((await stepButtons(driver)).map((b) => b.done), [true, true, true]);
    assert.equal(await hasButton(driver, "Mark complete"), false);
  });

  test("every control is reached by Tab before the terminal, and icon-only buttons are named", async () => {
    const { driver } = app;
    await clickStep(driver, "03");
    await waitForText(driver, "Step 3 / 3");
    // The replay starts and ends by keyboard; the walk is made with its bar on screen.
    await driver.executeScript(`[...document.querySelectorAll("button")].find((b) => b.textContent.trim() === "Watch recording").focus();`);
    await driver.switchTo().activeElement().sendKeys(Key.ENTER);
    await waitInPage(driver, `!!document.querySelector("[data-replay-time]")`);

    await assertTabReachesEveryControl(driver, ["Back", "Switch to light mode", "Play", "Replay position", "1x", "1.5x", "2x", "Exit replay", "TA Assistant"]);

    await driver.executeScript(`[...document.querySelectorAll("button")].find((b) => b.textContent.trim() === "Exit replay").focus();`);
    await driver.switchTo().activeElement().sendKeys(Key.ENTER);
    await waitInPage(driver, `!document.querySelector("[data-replay-time]")`);
  });

  test('"Watch recording" plays the seeded recording and moves the step guide', async (t) => {
    const { driver } = app;
    await clickStep(driver, "03");
    await waitForText(driver, "Step 3 / 3");
    await buttonNamed(driver, "Watch recording").click();
    await waitInPage(driver, `document.querySelector("[data-replay-time]")?.textContent === "0:00 / 1:01"`);
    assert.equal(await hasButton(driver, "Watch recording"), false, "the button hides while replaying");
    assert.equal(await driver.executeScript(`return document.querySelector(".replay-scrubber").max`), "61");
    t.diagnostic(`replay, dark: ${await screenshot(driver, "selfpaced-replay-dark")}`);

    // At 2x the slide at 0:04 comes after two seconds and the one at 0:12 after six.
    await buttonNamed(driver, "2x").click();
    await driver.findElement(By.css("button[aria-label='Play']")).click();
    await waitForText(driver, "Step 1 / 3");
    await waitForText(driver, "Step 2 / 3");
    await driver.findElement(By.css("button[aria-label='Pause']")).click();
    const paused = await text(driver, "[data-replay-time]");
    assert.match(paused ?? "", /^0:1\d \/ 1:01$/);

    // Scrubbing back before the first slide leaves the step where the student is.
    await clickStep(driver, "03");
    await driver.executeScript(
      `const s = document.querySelector(".replay-scrubber"); s.value = "2"; s.dispatchEvent(new Event("input", { bubbles: true }));`,
    );
    await waitInPage(driver, `document.querySelector("[data-replay-time]")?.textContent === "0:02 / 1:01"`);
    assert.ok((await driver.executeScript<string>("return document.body.innerText")).includes("Step 3 / 3"));
    await driver.executeScript(
      `const s = document.querySelector(".replay-scrubber"); s.value = "13"; s.dispatchEvent(new Event("input", { bubbles: true }));`,
    );
    await waitForText(driver, "Step 2 / 3");
    await toggleTheme(driver, "light");
    t.diagnostic(`replay, light: ${await screenshot(driver, "selfpaced-replay-light")}`);
    await toggleTheme(driver, "dark");

    await buttonNamed(driver, "Exit replay").click();
    await waitInPage(driver, `!document.querySelector("[data-replay-time]")`);
    assert.equal(await hasButton(driver, "Watch recording"), true);

    // Choosing another lesson while replaying ends the replay; that lesson has no recording.
    await buttonNamed(driver, "Watch recording").click();
    await waitInPage(driver, `!!document.querySelector("[data-replay-time]")`);
    await driver.findElement(By.xpath("//*[normalize-space()='Styling with CSS']")).click();
    await waitForText(driver, "Link a stylesheet");
    await waitInPage(driver, `!document.querySelector("[data-replay-time]")`);
    assert.equal(await hasButton(driver, "Watch recording"), false);
  });

  test("the terminal and the assistant chat work beside the lesson", async () => {
    const { driver } = app;
    await typeInTerminal(driver, "cd /tmp && echo selfpaced-$((6*7))\n");
    await waitInPage(driver, `document.querySelector(".terminal-panel").textContent.includes("selfpaced-42")`);
    await waitForLastRow(driver, PROMPT);

    await driver.findElement(By.css("button[aria-label='TA Assistant']")).click();
    messages.answerNext(ANSWER);
    await driver.findElement(By.css("textarea[placeholder='Ask a question…']")).sendKeys("How do I see my page?", Key.ENTER);
    await waitForText(driver, ANSWER);
    const request = messages.requests.at(-1)!.body;
    assert.match(request.system ?? "", /Course: Build Your First Web Page\nLesson: Styling with CSS\nDescription: Colours, fonts and spacing\.\nStudent's current working directory: \/tmp$/);
    assert.deepEqual(request.messages?.at(-1), { role: "user", content: "How do I see my page?" });
    assert.equal(await hasButton(driver, "Escalate to instructor"), false, "no escalation in the self-paced player");
  });

  test("a refused progress write shows the failure in one line and no false tick", async (t) => {
    const { driver } = app;
    await waitForText(driver, "Link a stylesheet");
    const kept = await storedProgress(uid);
    assert.ok(kept);
    const failureLine = () => text(driver, "[role=alert] span");
    // One line, shown whole beside its button.
    const lineFits = () =>
      driver.executeScript<boolean>(`const s = document.querySelector("[role=alert] span"); return s.scrollWidth <= s.clientWidth;`);
    const assertNothingTicked = async () => {
      assert.deepEqual((await stepButtons(driver)).map((b) => b.done), [false, false]);
      assert.equal(await hasButton(driver, "Mark complete"), true);
      await waitForPercents(driver, "0%", "50%");
    };

    // Rules that let the student read their progress but no longer write it.
    assert.ok(FIRESTORE_RULES.includes(PROGRESS_RULE));
    await enforceFirestoreRules(FIRESTORE_RULES.replace(PROGRESS_RULE, "allow read: if signedIn() && request.auth.uid == uid;"));
    try {
      await buttonNamed(driver, "Mark complete").click();
      await waitInPage(driver, `!!document.querySelector("[role=alert]")`);
      assert.equal(await failureLine(), "Progress not saved: the cloud refused it.");
      assert.ok(await lineFits());
      t.diagnostic(`refused by the rules: ${await screenshot(driver, "selfpaced-refused-dark")}`);
      await assertNothingTicked();
      assert.deepEqual(await storedProgress(uid), kept);
    } finally {
      await enforceFirestoreRules(FIRESTORE_RULES);
    }

    // Without its progress document the cloud refuses the update too; trying again says so again.
    await deleteProgress(uid);
    await buttonNamed(driver, "Try again").click();
    await waitInPage(driver, `document.querySelector("[role=alert] span")?.textContent === "Progress not saved: your record is missing."`);
    assert.ok(await lineFits());
    await toggleTheme(driver, "light");
    t.diagnostic(`missing record, light: ${await screenshot(driver, "selfpaced-refused-light")}`);
    await toggleTheme(driver, "dark");
    await assertNothingTicked();
    assert.equal(await storedProgress(uid), undefined);

    // Once the cloud holds the document again, trying again saves the step.
    await restoreProgress(uid, kept);
    await buttonNamed(driver, "Try again").click();
    await waitForPercents(driver, "50%", "50%");
    await waitInPage(driver, `!document.querySelector("[role=alert]")`);
    assert.deepEqual((await stepButtons(driver)).map((b) => b.done), [true, false]);
    assert.ok(Object.keys((await storedProgress(uid))?.step_completions ?? {}).includes("css-basics:link-stylesheet"));
  });
});

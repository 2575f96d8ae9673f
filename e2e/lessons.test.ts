// A course's lessons in the real program: the lesson plan and the step guide over the seeded
// self-paced course, lesson text rendered as Markdown in the web engine, and a link in that text
// handed to the system's browser while the client stays where it is. Window captures in both
// themes go to $QLM_E2E_SHOTS.

import assert from "node:assert/strict";
import { existsSync, readFileSync } from "node:fs";
import { before, describe, test } from "node:test";
import { By } from "selenium-webdriver";
import { useSignedInProgram } from "./fixture.ts";
import { APP_ORIGIN, navigateTo, waitInPage, type App } from "./harness.ts";
import { screenshot, waitForText } from "./student.ts";

const COURSE_PATH = "/courses/web-self-paced/learn";
const REFERENCE = "https://developer.mozilla.org/en-US/docs/Web/HTML/Element";

describe("a course's lessons in the real program", () => {
  const program = useSignedInProgram({ catchLinks: true });
  let app: App;
  let linkLog: string;

  before(async () => {
    ({ app } = program);
    linkLog = program.linkLog!;
    await navigateTo(app.driver, COURSE_PATH);
    await waitForText(app.driver, "Your first HTML page");
  });

  test("the lesson plan lists the lessons and the step guide walks the steps", async (t) => {
    const { driver } = app;
    await waitForText(driver, "Step 1 / 3");
    const strip = await driver.executeScript<string[]>(
      `return [...document.querySelectorAll("[data-step-number]")].map((n) => n.parentElement.textContent);`,
    );
    assert.deepEqual(strip, ["01What we will build", "02Create index.html", "03Headings and paragraphs"]);
    await driver.findElement(By.xpath("//button[normalize-space()='Next']")).click();
    await waitForText(driver, "Step 2 / 3");
    assert.equal(
      await driver.executeScript(`return document.querySelector("[data-starter-code]").textContent`),
      '<!doctype html>\n<html lang="en">\n  <head><title>My page</title></head>\n  <body>\n    <h1>Hello!</h1>\n  </body>\n</html>\n',
    );
    t.diagnostic(`dark: ${await screenshot(driver, "lessons-step-dark")}`);
    await driver.findElement(By.css("button[aria-label='Switch to light mode']")).click();
    await waitInPage(driver, `document.documentElement.dataset.theme === "light"`);
    t.diagnostic(`light: ${await screenshot(driver, "lessons-step-light")}`);
    await driver.findElement(By.css("button[aria-label='Switch to dark mode']")).click();
  });

  test("lesson text keeps its single line breaks, and its link opens in the system's browser", async (t) => {
    const { driver } = app;
    // The strip scrolls sideways; the third step's button starts out of view.
    const third = await driver.findElement(By.xpath("//button[.//*[normalize-space()='03']]"));
    await driver.executeScript(`arguments[0].scrollIntoView({ inline: "nearest", block: "nearest" })`, third);
    await third.click();
    await waitForText(driver, "Step 3 / 3");
    const paragraph = await driver.executeScript<string>(`return document.querySelector(".markdown-body p").innerHTML`);
    assert.match(paragraph, /one of them\.<br>\s*The <a /);
    t.diagnostic(`link step: ${await screenshot(driver, "lessons-link-dark")}`);

    await driver.findElement(By.linkText("HTML elements reference")).click();
    const deadline = Date.now() + 15_000;
    while (!(existsSync(linkLog) && readFileSync(linkLog, "utf8").includes(REFERENCE)) && Date.now() < deadline) {
      await new Promise((r) => setTimeout(r, 100));
    }
    assert.equal(readFileSync(linkLog, "utf8").trim(), REFERENCE);
    assert.equal(await driver.getCurrentUrl(), `${APP_ORIGIN}${COURSE_PATH}`);
    assert.ok(await driver.executeScript(`return document.body.innerText.includes("Step 3 / 3")`));
  });
});

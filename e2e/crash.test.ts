// A signed-in student survives the program being killed (SIGKILL, with its web engine's processes,
// as a power cut or the out-of-memory killer ends them) at the first frame that shows them signed
// in: after a fresh sign-in, and after the first start that moves the previous version's store.
// Each is tried a few times, since what is lost depends on where the engine was when it died.

import assert from "node:assert/strict";
import { describe, test } from "node:test";
import { By } from "selenium-webdriver";
import { useSignedInProgram } from "./fixture.ts";
import { crash } from "./harness.ts";
import { keepAsPreviousVersion, lobbyFirstFrame } from "./signin-stores.ts";
import { pageText, requestLink, signInStudent, waitForSignInScreen, waitForText } from "./student.ts";

const STUDENT = "student@example.com";
const ROUNDS = 3;

describe("a signed-in student and a killed program", () => {
  const program = useSignedInProgram({ student: null });

  /** Starts the program again after the crash and expects the student signed in. */
  async function startsSignedIn(round: number): Promise<void> {
    const app = await program.restart();
    await waitForText(app.driver, "Sign out", 60_000);
    assert.ok((await pageText(app.driver)).includes(STUDENT), `round ${round}: signed in as the student`);
  }

  test(`killed at the lobby's first frame after a fresh sign-in (${ROUNDS} times): starts signed in`, async () => {
    for (let round = 1; round <= ROUNDS; round++) {
      const { app, browser } = program;
      await waitForSignInScreen(app.driver);
      const link = await requestLink(app.driver, STUDENT, STUDENT);
      const drawn = lobbyFirstFrame(app.driver);
      assert.match(await browser.openLink(link), /^done/);
      await drawn;
      crash(app);
      await startsSignedIn(round);
      // Signed out for the next round.
      await program.driver.findElement(By.xpath('//button[normalize-space()="Sign out"]')).click();
      await waitForSignInScreen(program.driver);
    }
  });

  test(`killed at the lobby's first frame after the previous version's store was moved (${ROUNDS} times): starts signed in`, async () => {
    await signInStudent(program.app, program.browser, STUDENT);
    for (let round = 1; round <= ROUNDS; round++) {
      await keepAsPreviousVersion(program.driver);
      // The update: the previous version stops, this one starts and moves the store.
      const updated = await program.restart();
      await lobbyFirstFrame(updated.driver);
      crash(updated);
      await startsSignedIn(round);
    }
  });
});

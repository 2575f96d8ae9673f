// Keyboard reach in the real program: every control on screen has a name, icon-only buttons carry
// a label and a tooltip, and Tab reaches each of them before the terminal, which keeps Tab for the
// shell once it has the focus.

import assert from "node:assert/strict";
import { Key, type WebDriver } from "selenium-webdriver";

interface ScreenControl {
  tag: string;
  name: string;
  label: string | null;
  title: string | null;
  text: string;
}

/**
 * Checks the controls now on screen (outside the terminal), that `expected` are among them, and
 * that Tab from the first of them in the page's order reaches every one before the terminal takes
 * the focus.
 */
export async function assertTabReachesEveryControl(driver: WebDriver, expected: string[]): Promise<void> {
  const controls = await driver.executeScript<ScreenControl[]>(
    `const all = [...document.querySelectorAll("button, input, textarea, select, a[href], iframe, [tabindex]")].filter(
       (el) => !el.closest(".terminal-panel, [inert]") && !el.disabled && el.tabIndex >= 0 && el.getClientRects().length > 0);
     return all.map((el, i) => {
       el.dataset.kbd = String(i);
       const text = el.textContent.trim();
       return { tag: el.localName, name: el.getAttribute("aria-label") || text || el.title, label: el.getAttribute("aria-label"), title: el.getAttribute("title"), text };
     });`,
  );
  for (const control of controls) {
    assert.ok(control.name, `a control without a name: ${JSON.stringify(control)}`);
    if (control.tag === "button" && control.text === "") assert.ok(control.label && control.title, `an icon-only control needs a label and a tooltip: ${JSON.stringify(control)}`);
  }
  for (const name of expected) {
    assert.ok(controls.some((c) => c.name === name), `"${name}" is on screen: ${controls.map((c) => c.name).join(", ")}`);
  }

  await driver.executeScript(`document.querySelector('[data-kbd="0"]').focus();`);
  const reached = new Set<string>();
  for (let presses = 0; presses < 3 * controls.length; presses++) {
    const focused = await driver.executeScript<{ kbd?: string; inTerminal: boolean }>(
      `const el = document.activeElement; return { kbd: el.dataset.kbd, inTerminal: !!el.closest(".terminal-panel") };`,
    );
    if (focused.inTerminal) break;
    if (focused.kbd !== undefined) reached.add(focused.kbd);
    await driver.switchTo().activeElement().sendKeys(Key.TAB);
  }
  const missed = controls.filter((_, i) => !reached.has(String(i))).map((c) => c.name);
  assert.deepEqual(missed, [], "every control is reached by Tab before the terminal takes it");
}

// A class going live reaches a student who looks elsewhere: with the program's window not active,
// the instructor console's going-live shows one desktop notification (on a stand-in notification
// service on a private session bus), the window asks for attention (X11), and activating the
// notification raises the window into the live classroom (under Wayland with the compositor's
// activation token that the service passes on). Nothing is shown while the window is
// active, for a class already live when the lobby is drawn, or with the lobby's setting off.
// Each "none" is followed by a going-live that does notify, so the absence is read at a point the
// earlier notification would have reached the service by (one page, one bus connection, in order).

import assert from "node:assert/strict";
import { before, describe, test } from "node:test";
import { By, type WebDriver } from "selenium-webdriver";
import { LIVE_COURSE_ID } from "../devcloud/seed/catalogue.ts";
import { InstructorConsole } from "../devcloud/instructor/console.ts";
import { ON_WAYLAND } from "./display.ts";
import { useSignedInProgram } from "./fixture.ts";
import { waitInPage } from "./harness.ts";
import { restoreSeededSession } from "./instructor.ts";
import { startNotificationService, type NotificationService, type ReceivedNotification } from "./notification-service.ts";
import { openOtherWindow, windowWantsAttention, type OtherWindow } from "./window-focus.ts";

const PYTHON = "Python Foundations (Live)";
const BODY = "Class has started — Join";
const LIVE_PATH = `/courses/${LIVE_COURSE_ID}/live`;
const BELL = `document.querySelector('header button[aria-label="Class start notifications"]')`;

async function waitForBadge(driver: WebDriver, badge: string): Promise<void> {
  await waitInPage(
    driver,
    `[...document.querySelectorAll('main [role="button"]')].some((card) =>
       card.textContent.includes(${JSON.stringify(PYTHON)}) && card.lastElementChild.textContent === ${JSON.stringify(badge)})`,
    30_000,
  );
}

async function waitForNotifications(service: NotificationService, count: number): Promise<ReceivedNotification[]> {
  const deadline = Date.now() + 30_000;
  let received = service.received();
  while (received.length < count && Date.now() < deadline) {
    await new Promise((r) => setTimeout(r, 200));
    received = service.received();
  }
  return received;
}

const windowActive = (driver: WebDriver, active: boolean) => waitInPage(driver, `document.hasFocus() === ${active}`, 30_000);

describe("a class going live while the student looks elsewhere", () => {
  let service: NotificationService;
  let driver: WebDriver;
  let instructor: InstructorConsole;
  let elsewhere: OtherWindow;
  const program = useSignedInProgram({
    restoreCourses: [LIVE_COURSE_ID],
    beforeProgram: async (defer) => {
      instructor = await InstructorConsole.open({ courseId: LIVE_COURSE_ID });
      defer(() => instructor.close());
      await restoreSeededSession(LIVE_COURSE_ID);
      service = await startNotificationService();
      defer(() => service.stop());
      elsewhere = await openOtherWindow();
      defer(() => elsewhere.close());
      return { DBUS_SESSION_BUS_ADDRESS: service.address };
    },
  });

  const goLive = () => instructor.run({ kind: "start", lesson: "py-variables", stream: "M7lc1UVf-VE" });
  const stop = () => instructor.run({ kind: "stop" });
  const lookAway = async () => {
    elsewhere.focus();
    await windowActive(driver, false);
  };
  /** Stops the class, then starts it while the student looks elsewhere; returns what arrived by then. */
  const nextGoingLive = async (count: number) => {
    await stop();
    await waitForBadge(driver, "Not started");
    await lookAway();
    await goLive();
    await waitForBadge(driver, "LIVE — Join");
    return waitForNotifications(service, count);
  };

  before(async () => {
    driver = program.driver;
  });

  test("a class already live when the lobby is drawn sends none; the next going-live sends one that opens the class", async (t) => {
    // The seeded class is live: the lobby is drawn again (from the classroom) while the window is not active.
    await waitForBadge(driver, "LIVE — Join");
    await driver.findElement(By.xpath(`//main//*[@role="button"][.//*[text()="${PYTHON}"]]`)).click();
    await waitInPage(driver, `location.pathname === ${JSON.stringify(LIVE_PATH)}`);
    await lookAway();
    await driver.executeScript("history.back()");
    await waitForBadge(driver, "LIVE — Join");
    assert.equal(await driver.executeScript("return document.hasFocus()"), false);

    const received = await nextGoingLive(1);
    assert.equal(received.length, 1, JSON.stringify(received));
    const [notice] = received;
    t.diagnostic(`received: ${JSON.stringify(notice)}`);
    assert.equal(notice.summary, PYTHON);
    assert.equal(notice.body, BODY);
    // The program's icon and desktop entry, and a "Join" action beside the default one.
    assert.equal(notice.appIcon, "com.quillmont.student");
    assert.equal(notice.hints["desktop-entry"], "com.quillmont.student");
    assert.deepEqual(notice.actions, ["default", "Join"]);
    if (ON_WAYLAND) {
      // Wayland has no urgency hint: the program asks to be activated, which wlroots drops as no
      // input of the student's started it (GNOME and KDE show it as wanting attention); the
      // window never takes the focus by itself.
      assert.equal(await driver.executeScript("return document.hasFocus()"), false);
    } else {
      assert.equal(windowWantsAttention(), true);
    }

    service.invoke(notice.id, "default");
    await waitInPage(driver, `location.pathname === ${JSON.stringify(LIVE_PATH)}`, 30_000);
    await windowActive(driver, true);
    assert.equal(windowWantsAttention(), false);
    service.clear();
  });

  test("none while the window is active, none with the setting off, the setting is remembered, and a second going-live replaces the notification", async () => {
    await driver.executeScript("history.back()");
    await waitForBadge(driver, "LIVE — Join");
    await windowActive(driver, true);
    await stop();
    await waitForBadge(driver, "Not started");
    await goLive();
    await waitForBadge(driver, "LIVE — Join");

    await driver.findElement(By.css('header button[aria-label="Class start notifications"]')).click();
    await waitInPage(driver, `${BELL}.getAttribute("aria-pressed") === "false"`);
    await driver.executeScript("window.__beforeReload = true; location.reload()");
    await waitInPage(driver, `!window.__beforeReload && ${BELL} !== null`, 30_000);
    await waitForBadge(driver, "LIVE — Join");
    assert.equal(await driver.executeScript(`return ${BELL}.getAttribute("aria-pressed")`), "false");
    await nextGoingLive(0);

    // Back on: the going-live after those is the first notification since the last one.
    await windowActive(driver, false);
    await driver.executeScript(`${BELL}.click()`);
    await waitInPage(driver, `${BELL}.getAttribute("aria-pressed") === "true"`);
    const received = await nextGoingLive(1);
    assert.deepEqual(
      received.map((n) => [n.summary, n.body]),
      [[PYTHON, BODY]],
    );
    // The same course going live again: its notification takes the place of the earlier one.
    const again = await nextGoingLive(2);
    assert.equal(again.length, 2, JSON.stringify(again));
    assert.deepEqual([again[1].summary, again[1].replacesId], [PYTHON, again[0].id]);
  });

  test("a frame from another origin asking for notification permission is refused", async () => {
    assert.equal(await driver.executeScript("return Notification.permission"), "granted");
    await driver.executeScript(`
      const frame = document.createElement("iframe");
      frame.id = "foreign"; frame.setAttribute("sandbox", "allow-scripts"); frame.srcdoc = "<p>foreign</p>";
      document.body.appendChild(frame);`);
    await waitInPage(driver, `document.getElementById("foreign").contentDocument === null`);
    await driver.switchTo().frame(await driver.findElement({ id: "foreign" }));
    const asked = await driver.executeAsyncScript<string[]>(`
      const done = arguments[0];
      if (typeof Notification === "undefined") return done(["no Notification"]);
      Notification.requestPermission().then((answer) => done([String(origin), answer, Notification.permission]), (e) => done([String(e)]));`);
    await driver.switchTo().defaultContent();
    // Refused, and nothing is granted to the frame afterwards either.
    assert.deepEqual(asked.slice(0, 2), ["null", "denied"]);
    assert.notEqual(asked[2], "granted");
    await driver.executeScript(`document.getElementById("foreign").remove()`);
  });
});

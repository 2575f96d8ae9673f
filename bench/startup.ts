// Start-up: from exec to the first screen painted, against the bare window's empty page, in turn
// within every round, in both compositing modes: a new student's start (fresh data folders, the
// sign-in screen) and a signed-in student's (a copy of a data folder signed in once, the lobby with
// its course cards). Where the program's time goes comes from its start-up marks
// (client/page/startup-marks.ts), the document's navigation timing and the window's map event.
import { cpSync, lstatSync, mkdtempSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import type { WebDriver } from "selenium-webdriver";
import { STARTUP_MARKS } from "../client/page/startup-marks.ts";
import { startLocalCloud } from "../devcloud/start.ts";
import { signInStudent, StudentBrowser, waitForSignInScreen } from "../e2e/student.ts";
import { launch } from "./lib/programs.ts";
import { median, type Row } from "./lib/report.ts";
import type { WindowMapWatcher } from "./lib/window-map.ts";

const WINDOW = { width: 1440, height: 900 };

interface PageTimes {
  origin: number;
  responseEnd: number;
  marks: Record<string, number>;
}

type Started = "program" | "signed-in" | "bare" | "bare-scheme";

/** The marks each start waits for, the last one ending the start; then any marks that may follow. */
const PAGE_MARKS: Record<Started, string[]> = {
  program: [STARTUP_MARKS.boot, STARTUP_MARKS.firstFrame, STARTUP_MARKS.screenMounted, STARTUP_MARKS.screenPainted],
  "signed-in": [STARTUP_MARKS.boot, STARTUP_MARKS.firstFrame, STARTUP_MARKS.screenMounted, STARTUP_MARKS.screenPainted, STARTUP_MARKS.coursesPainted],
  bare: ["bare:script", "bare:first-frame"],
  "bare-scheme": ["bare:script", "bare:first-frame"],
};
const OPTIONAL_MARKS = [STARTUP_MARKS.splash];

/** Waits for the page's last start-up mark and returns its timeline; null while the page is not ours yet. */
async function pageTimes(driver: WebDriver, kind: Started): Promise<PageTimes> {
  const names = PAGE_MARKS[kind];
  const deadline = Date.now() + 60_000;
  while (Date.now() < deadline) {
    try {
      const times = await driver.executeAsyncScript<PageTimes | null>(
        `const [names, optional, program, done] = arguments;
         const ours = program ? location.protocol === "qlm:" : document.title === "Bare window";
         if (!ours) return done(null);
         const has = (name) => performance.getEntriesByName(name, "mark").length > 0;
         const finish = () => {
           const navigation = performance.getEntriesByType("navigation")[0];
           done({
             origin: performance.timeOrigin,
             responseEnd: navigation ? navigation.responseEnd : NaN,
             marks: Object.fromEntries(
               names.concat(optional).filter(has).map((name) => [name, performance.getEntriesByName(name, "mark")[0].startTime]),
             ),
           });
         };
         const poll = () => (names.every(has) ? finish() : setTimeout(poll, 20));
         poll();`,
        names,
        OPTIONAL_MARKS,
        kind === "program" || kind === "signed-in",
      );
      if (times) return times;
    } catch {
      // the first document went away under the script
    }
    await new Promise((r) => setTimeout(r, 50));
  }
  throw new Error(`${kind}: the start-up marks never appeared`);
}

interface Start {
  total: number;
  phases: Record<string, number>;
  /** The splash was drawn before the first screen. */
  splashFirst: boolean;
}

async function startOnce(kind: Started, compositing: boolean, windows: WindowMapWatcher, signedInHome: string): Promise<Start> {
  // Each signed-in start gets its own copy of the signed-in folder, as each new student's start
  // gets a fresh one.
  const dataHome = kind === "signed-in" ? mkdtempSync(join(tmpdir(), "qlm-bench-signed-in-")) : undefined;
  // Sockets left by the earlier run (the accessibility bus) are not copied.
  if (dataHome) cpSync(signedInHome, dataHome, { recursive: true, filter: (path) => !lstatSync(path).isSocket() });
  const started = await launch(kind === "signed-in" ? "program" : kind, { compositing, dataHome });
  try {
    const times = await pageTimes(started.app.driver, kind);
    const fromExec = (pageMs: number) => times.origin + pageMs - started.execAt;
    const mapped = windows.mappedAfter(started.execAt, WINDOW.width, WINDOW.height);
    const names = PAGE_MARKS[kind];
    const phases: Record<string, number> = {
      "window mapped": mapped === undefined ? NaN : mapped - started.execAt,
      "navigation start": fromExec(0),
      "document received": fromExec(times.responseEnd),
    };
    if (kind === "program" || kind === "signed-in") {
      phases["scripts run"] = fromExec(times.marks[STARTUP_MARKS.boot]);
      phases[kind === "program" ? "sign-in view mounted" : "lobby mounted"] = fromExec(times.marks[STARTUP_MARKS.screenMounted]);
      phases["first frame drawn"] = fromExec(times.marks[STARTUP_MARKS.firstFrame]);
      if (kind === "signed-in") phases["lobby painted"] = fromExec(times.marks[STARTUP_MARKS.screenPainted]);
    } else {
      phases["script run"] = fromExec(times.marks["bare:script"]);
      phases["first frame drawn"] = fromExec(times.marks["bare:first-frame"]);
    }
    const total = fromExec(times.marks[names[names.length - 1]]);
    phases["painted"] = total;
    const splash = times.marks[STARTUP_MARKS.splash];
    const splashFirst = splash !== undefined && splash <= times.marks[STARTUP_MARKS.screenMounted];
    return { total, phases, splashFirst };
  } finally {
    await started.app.stop();
  }
}

function phaseRows(label: string, starts: Start[]): Row[] {
  const names = Object.keys(starts[0].phases);
  return names.map((name) => ({ figure: `${label}: ${name}`, unit: "ms", values: starts.map((s) => s.phases[name]), detail: true }));
}

/** A data folder where the demo student has signed in once, through the local mailbox and the relay. */
async function signedInDataFolder(log: (line: string) => void): Promise<string> {
  const browser = await StudentBrowser.launch();
  try {
    const program = await launch("program");
    try {
      await waitForSignInScreen(program.app.driver);
      await signInStudent(program.app, browser, "student@example.com");
      log("start-up: the demo student is signed in; signed-in starts copy that data folder");
      return program.app.dataHome;
    } finally {
      await program.app.stop();
    }
  } finally {
    await browser.close();
  }
}

const mappedToFirstFrame = (starts: Start[]) => starts.map((s) => s.phases["first frame drawn"] - s.phases["window mapped"]);

export async function measureStartup(starts: number, windows: WindowMapWatcher, log: (line: string) => void): Promise<Row[]> {
  const rows: Row[] = [];
  // The sign-in, and the lobby's cards in the signed-in starts, need the local cloud.
  const cloud = await startLocalCloud();
  try {
    const signedInHome = await signedInDataFolder(log);
    for (const compositing of [false, true]) {
      const mode = compositing ? "compositing on" : "compositing off";
      const results: Record<Started, Start[]> = { program: [], "signed-in": [], bare: [], "bare-scheme": [] };
      const kinds: Started[] = ["program", "signed-in", "bare", "bare-scheme"];
      for (let round = 0; round < starts; round++) {
        // A different one goes first each round, so none always starts on a quieter machine.
        const order = kinds.map((_, i) => kinds[(i + round) % kinds.length]);
        for (const kind of order) results[kind].push(await startOnce(kind, compositing, windows, signedInHome));
        log(
          `start-up ${mode}, round ${round + 1}: ` +
            kinds.map((kind) => `${kind} ${results[kind][round].total.toFixed(0)} ms`).join(", "),
        );
      }
      const program = results.program.map((s) => s.total);
      const signedIn = results["signed-in"].map((s) => s.total);
      const bare = results.bare.map((s) => s.total);
      const bareScheme = results["bare-scheme"].map((s) => s.total);
      const splashFirst = (list: Start[]) => [list.filter((s) => s.splashFirst).length];
      const ofStarts = `(of ${starts})`;
      rows.push(
        { figure: `Start-up, ${mode}: exec → sign-in screen painted`, unit: "ms", values: program },
        { figure: "bare window: exec → first frame", unit: "ms", values: bare, detail: true },
        { figure: "bare window, page from a private scheme", unit: "ms", values: bareScheme, detail: true },
        {
          figure: "program / bare window (per round)",
          unit: "×",
          values: program.map((ms, i) => ms / bare[i]),
          target: { text: "≤ 1.15 ×", atMost: 1.15 },
          detail: true,
        },
        {
          figure: "program / bare window from a private scheme (per round)",
          unit: "×",
          values: program.map((ms, i) => ms / bareScheme[i]),
          target: { text: "≤ 1.15 ×", atMost: 1.15 },
          detail: true,
        },
        ...phaseRows("program", results.program),
        {
          figure: "program: window mapped → first frame drawn",
          unit: "ms",
          values: mappedToFirstFrame(results.program),
          detail: true,
        },
        {
          figure: "program: window mapped → sign-in screen painted",
          unit: "ms",
          values: results.program.map((s) => s.phases["painted"] - s.phases["window mapped"]),
          detail: true,
        },
        { figure: `program: starts drawing the splash before the sign-in screen ${ofStarts}`, unit: "count", values: splashFirst(results.program), detail: true },
        { figure: `Start-up, ${mode}, signed in: exec → lobby cards painted`, unit: "ms", values: signedIn },
        {
          figure: "signed in / bare window from a private scheme (per round)",
          unit: "×",
          values: signedIn.map((ms, i) => ms / bareScheme[i]),
          target: { text: "≤ 1.6 ×", atMost: 1.6 },
          detail: true,
        },
        { figure: "signed in / bare window (per round)", unit: "×", values: signedIn.map((ms, i) => ms / bare[i]), detail: true },
        ...phaseRows("signed in", results["signed-in"]),
        {
          figure: "signed in: window mapped → first frame drawn",
          unit: "ms",
          values: mappedToFirstFrame(results["signed-in"]),
          detail: true,
        },
        { figure: `signed in: starts drawing the splash before the lobby ${ofStarts}`, unit: "count", values: splashFirst(results["signed-in"]), detail: true },
        ...phaseRows("bare window", results.bare),
        { figure: "bare window: window mapped → first frame drawn", unit: "ms", values: mappedToFirstFrame(results.bare), detail: true },
        ...phaseRows("bare window, private scheme", results["bare-scheme"]),
      );
      log(
        `start-up ${mode}: program ${median(program).toFixed(0)} ms, signed in ${median(signedIn).toFixed(0)} ms, ` +
          `bare ${median(bare).toFixed(0)} ms`,
      );
    }
  } finally {
    await cloud.stop();
  }
  return rows;
}

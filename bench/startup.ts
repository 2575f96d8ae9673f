// Start-up: from exec to the first screen painted, the program's sign-in screen against the bare
// window's empty page, each started afresh (new data folders) and in turn within every round, in
// both compositing modes. Where the program's time goes comes from its start-up marks
// (client/page/startup-marks.ts), the document's navigation timing and the window's map event.
import type { WebDriver } from "selenium-webdriver";
import { STARTUP_MARKS } from "../client/page/startup-marks.ts";
import { launch } from "./lib/programs.ts";
import { median, type Row } from "./lib/report.ts";
import type { WindowMapWatcher } from "./lib/window-map.ts";

const WINDOW = { width: 1440, height: 900 };

interface PageTimes {
  origin: number;
  responseEnd: number;
  marks: Record<string, number>;
}

type Started = "program" | "bare" | "bare-scheme";

const PAGE_MARKS: Record<Started, string[]> = {
  program: [STARTUP_MARKS.boot, STARTUP_MARKS.authReady, STARTUP_MARKS.screenMounted, STARTUP_MARKS.screenPainted],
  bare: ["bare:script", "bare:first-frame"],
  "bare-scheme": ["bare:script", "bare:first-frame"],
};

/** Waits for the page's last start-up mark and returns its timeline; null while the page is not ours yet. */
async function pageTimes(driver: WebDriver, kind: Started): Promise<PageTimes> {
  const names = PAGE_MARKS[kind];
  const deadline = Date.now() + 60_000;
  while (Date.now() < deadline) {
    try {
      const times = await driver.executeAsyncScript<PageTimes | null>(
        `const [names, program, done] = arguments;
         const ours = program ? location.protocol === "qlm:" : document.title === "Bare window";
         if (!ours) return done(null);
         const has = (name) => performance.getEntriesByName(name, "mark").length > 0;
         const finish = () => {
           const navigation = performance.getEntriesByType("navigation")[0];
           done({
             origin: performance.timeOrigin,
             responseEnd: navigation ? navigation.responseEnd : NaN,
             marks: Object.fromEntries(names.map((name) => [name, performance.getEntriesByName(name, "mark")[0].startTime])),
           });
         };
         const poll = () => (names.every(has) ? finish() : setTimeout(poll, 20));
         poll();`,
        names,
        kind === "program",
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
}

async function startOnce(kind: Started, compositing: boolean, windows: WindowMapWatcher): Promise<Start> {
  const started = await launch(kind, { compositing });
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
    if (kind === "program") {
      phases["scripts run"] = fromExec(times.marks[STARTUP_MARKS.boot]);
      phases["auth ready"] = fromExec(times.marks[STARTUP_MARKS.authReady]);
      phases["sign-in view mounted"] = fromExec(times.marks[STARTUP_MARKS.screenMounted]);
    } else {
      phases["script run"] = fromExec(times.marks["bare:script"]);
    }
    const total = fromExec(times.marks[names[names.length - 1]]);
    phases["painted"] = total;
    return { total, phases };
  } finally {
    await started.app.stop();
  }
}

function phaseRows(label: string, starts: Start[]): Row[] {
  const names = Object.keys(starts[0].phases);
  return names.map((name) => ({ figure: `${label}: ${name}`, unit: "ms", values: starts.map((s) => s.phases[name]), detail: true }));
}

export async function measureStartup(starts: number, windows: WindowMapWatcher, log: (line: string) => void): Promise<Row[]> {
  const rows: Row[] = [];
  for (const compositing of [false, true]) {
    const mode = compositing ? "compositing on" : "compositing off";
    const results: Record<Started, Start[]> = { program: [], bare: [], "bare-scheme": [] };
    const kinds: Started[] = ["program", "bare", "bare-scheme"];
    for (let round = 0; round < starts; round++) {
      // A different one goes first each round, so none always starts on a quieter machine.
      const order = kinds.map((_, i) => kinds[(i + round) % kinds.length]);
      for (const kind of order) results[kind].push(await startOnce(kind, compositing, windows));
      log(
        `start-up ${mode}, round ${round + 1}: ` +
          kinds.map((kind) => `${kind} ${results[kind][round].total.toFixed(0)} ms`).join(", "),
      );
    }
    const program = results.program.map((s) => s.total);
    const bare = results.bare.map((s) => s.total);
    rows.push(
      { figure: `Start-up, ${mode}: exec → sign-in screen painted`, unit: "ms", values: program },
      { figure: "bare window: exec → first frame", unit: "ms", values: bare, detail: true },
      { figure: "bare window, page from a private scheme", unit: "ms", values: results["bare-scheme"].map((s) => s.total), detail: true },
      {
        figure: "program / bare window (per round)",
        unit: "×",
        values: program.map((ms, i) => ms / bare[i]),
        target: { text: "≤ 1.15 ×", atMost: 1.15 },
        detail: true,
      },
      ...phaseRows("program", results.program),
      ...phaseRows("bare window", results.bare),
      ...phaseRows("bare window, private scheme", results["bare-scheme"]),
      {
        figure: "program: window mapped → sign-in screen painted",
        unit: "ms",
        values: results.program.map((s) => s.phases["painted"] - s.phases["window mapped"]),
        detail: true,
      },
    );
    log(`start-up ${mode}: program ${median(program).toFixed(0)} ms, bare ${median(bare).toFixed(0)} ms`);
  }
  return rows;
}

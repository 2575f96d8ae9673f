// A two-hour live class compressed into minutes, with the student in the live classroom all along:
// thousands of step changes, hundreds of pushed snippets and notices, step videos coming and going,
// the stream changing. What it must leave behind is what a short class leaves: the program's memory
// (PSS of its process tree) may grow by at most 10 MB, its open database listeners must be as many
// at the end as at the start (the local cloud counts them), and no more timers may be pending once
// it has settled than before it (the page's timers are counted from a first stretch of class on).
import type { WebDriver } from "selenium-webdriver";
import { catalogueDataSet, LIVE_COURSE_ID } from "../devcloud/seed/catalogue.ts";
import { waitForGuide } from "../e2e/classroom-page.ts";
import { openListeners } from "../e2e/cloud-faults.ts";
import { signedInProgram } from "../e2e/fixture.ts";
import { navigateTo, waitInPage } from "../e2e/harness.ts";
import { restoreSeededBroadcasts, writeBroadcast, writeLiveSessionAt } from "../e2e/instructor.ts";
import { memoryMb, processTree, type Memory } from "./lib/programs.ts";
import type { Row } from "./lib/report.ts";

export interface LongClassOptions {
  /** Step changes in the class (each moves the instructor's cursor). */
  stepChanges: number;
  /** Snippets and notices pushed along the way. */
  pushes: number;
  /** Step videos shown (each taken away by the next step change), and as many stream changes. */
  videos: number;
  log: (line: string) => void;
}

const pause = (ms: number) => new Promise((r) => setTimeout(r, ms));
/** Between the instructor's writes: a class ten to twenty times as fast as a real one. */
const PACE_MS = 25;
/** After the class, long enough for every notice to have gone (8 s at most) and the view to settle. */
const SETTLE_MS = 15_000;
const PILL_LIVE = `(document.querySelector("[data-live-pill]")?.dataset.livePill ?? null) === "live"`;

/** The live course's lessons in teaching order, with their step counts, from the demo data set. */
function liveLessons(): { id: string; steps: number }[] {
  const documents = catalogueDataSet().documents;
  const order = documents[`courses/${LIVE_COURSE_ID}`].lesson_order as string[];
  return order.map((id) => ({ id, steps: (documents[`courses/${LIVE_COURSE_ID}/lessons/${id}`].steps as unknown[]).length }));
}

/** Counts, in the page, the timers set from now on that are still pending (`__qlmTimers`). */
async function trackTimers(driver: WebDriver): Promise<void> {
  await driver.executeScript(
    `if (window.__qlmTimers) return;
     const pending = new Map();
     const { setTimeout: set, clearTimeout: clear, setInterval: every, clearInterval: stop } = window;
     window.setTimeout = function (run, ms, ...rest) {
       const id = set.call(window, function (...args) {
         pending.delete(id);
         if (typeof run === "function") return run.apply(this, args);
       }, ms, ...rest);
       pending.set(id, \`timeout \${ms} ms, set at \${(new Error().stack ?? "").split("\\n")[1] ?? ""}\`);
       return id;
     };
     window.clearTimeout = (id) => { pending.delete(id); clear.call(window, id); };
     window.setInterval = function (run, ms, ...rest) {
       const id = every.call(window, run, ms, ...rest);
       pending.set(id, \`interval \${ms} ms, set at \${(new Error().stack ?? "").split("\\n")[1] ?? ""}\`);
       return id;
     };
     window.clearInterval = (id) => { pending.delete(id); stop.call(window, id); };
     window.__qlmTimers = pending;`,
  );
}

const pendingTimers = (driver: WebDriver) => driver.executeScript<number>("return window.__qlmTimers.size;");

interface Snapshot extends Memory {
  listeners: number;
  timers: number;
}

export async function measureLongClass(options: LongClassOptions): Promise<Row[]> {
  const { log } = options;
  const lessons = liveLessons();
  const fixture = await signedInProgram({ restoreCourses: [LIVE_COURSE_ID] });
  try {
    const { driver } = fixture.app;
    const ids = lessons.map((l) => l.id);
    // The class, step by step: every lesson's steps in turn, then again from the start.
    const positions = lessons.flatMap((lesson, index) => Array.from({ length: lesson.steps }, (_, step) => ({ lesson: index, step })));
    let stream = 0;
    let position = 0;
    const at = () => positions[position % positions.length];
    const moveOn = async () => {
      position++;
      const { lesson, step } = at();
      // Entering a lesson, the instructor shows its first slide: the lesson's broadcast then holds
      // an action of this visit, not of the last time round.
      if (step === 0) await writeBroadcast(LIVE_COURSE_ID, ids[lesson], { action: "slide", slide: 0, step_id: "", cursor: `${LIVE_COURSE_ID}.${lesson}.0.0` });
      await writeLiveSessionAt(LIVE_COURSE_ID, ids, at(), `stream-${stream}`);
    };
    const pushes = ["code_snippet", "resource", "terminal", "browser"];
    const push = async (n: number) => {
      const { lesson, step } = at();
      const cursor = `${LIVE_COURSE_ID}.${lesson}.${step}.${n + 1}`;
      const kind = pushes[n % pushes.length];
      const action =
        kind === "code_snippet"
          ? { action: kind, language: "python", code: `print(${n})\n`.repeat(1 + (n % 20)) }
          : kind === "resource"
            ? { action: kind, label: `Reading ${n}`, url: `https://example.com/reading/${n}` }
            : kind === "terminal"
              ? { action: kind, command: `python3 lesson_${n}.py` }
              : { action: kind, url: `https://example.com/page/${n}` };
      await writeBroadcast(LIVE_COURSE_ID, ids[lesson], { ...action, cursor });
    };
    const video = async (n: number) => {
      const { lesson, step } = at();
      const cursor = `${LIVE_COURSE_ID}.${lesson}.${step}.${n + 1}`;
      await writeBroadcast(LIVE_COURSE_ID, ids[lesson], {
        action: "step_video",
        url: n % 2 ? `https://www.youtube.com/watch?v=video${n}` : `https://example.com/video/${n}.mp4`,
        placement: n % 3 ? "full" : "corner",
        title: `Video ${n}`,
        cursor,
      });
    };

    /** The class: step changes with the pushes, videos and stream changes spread evenly among them. */
    const runClass = async (stepChanges: number, pushCount: number, videoCount: number) => {
      const pushEvery = stepChanges / Math.max(pushCount, 1);
      const videoEvery = stepChanges / Math.max(videoCount, 1);
      let pushed = 0;
      let videos = 0;
      for (let i = 0; i < stepChanges; i++) {
        await moveOn();
        await pause(PACE_MS);
        if (pushed < pushCount && i >= pushed * pushEvery) {
          await push(pushed++);
          await pause(PACE_MS);
        }
        if (videos < videoCount && i >= videos * videoEvery) {
          await video(videos++);
          stream++;
          await pause(PACE_MS);
        }
        if (i % 250 === 249) log(`long class: ${i + 1} of ${stepChanges} step changes`);
      }
    };

    await restoreSeededBroadcasts(LIVE_COURSE_ID);
    await writeLiveSessionAt(LIVE_COURSE_ID, ids, at(), `stream-${stream}`);
    await navigateTo(driver, `/courses/${LIVE_COURSE_ID}/live`);
    await waitInPage(driver, PILL_LIVE, 60_000);
    // A first stretch of class, so everything a class loads has loaded, and every timer a class
    // keeps is one the count sees, before the start is taken.
    await trackTimers(driver);
    const warmUp = Math.max(60, Math.round(options.stepChanges / 10));
    await runClass(warmUp, Math.round(warmUp * 0.15), Math.max(1, Math.round(warmUp / 40)));
    await pause(SETTLE_MS);
    const snapshot = async (): Promise<Snapshot> => ({
      ...memoryMb(processTree(fixture.app.pid())),
      listeners: await openListeners(),
      timers: await pendingTimers(driver),
    });
    const start = await snapshot();
    log(`long class: start ${JSON.stringify(start)}`);

    const began = Date.now();
    await runClass(options.stepChanges, options.pushes, options.videos);
    const minutes = (Date.now() - began) / 60_000;
    // The view still follows the class at its end.
    const { lesson, step } = at();
    await waitForGuide(driver, { counter: `Step ${step + 1} / ${lessons[lesson].steps}` }, 60_000).catch((error: unknown) =>
      log(`long class: the view did not show the last step: ${(error as Error).message.split("\\n")[0]}`),
    );
    await pause(SETTLE_MS);
    const end = await snapshot();
    // What is still pending, by where it was set, for the reader of the log.
    for (const timer of await driver.executeScript<string[]>("return [...window.__qlmTimers.values()];")) log(`long class: pending at the end: ${timer}`);
    log(`long class: end ${JSON.stringify(end)} after ${minutes.toFixed(1)} min of class`);

    const what = `${options.stepChanges} step changes, ${options.pushes} snippets and notices, ${options.videos} step videos and stream changes in ${minutes.toFixed(1)} min`;
    return [
      { figure: `Long class (${what}): PSS growth of the process tree`, unit: "MB", values: [end.pss - start.pss], target: { text: "≤ 10 MB", atMost: 10 } },
      { figure: "PSS at the start", unit: "MB", values: [start.pss], detail: true },
      { figure: "PSS at the end", unit: "MB", values: [end.pss], detail: true },
      // PSS shares pages with every other process mapping the same libraries, so other programs
      // starting or ending move it; the private pages are the program's alone.
      { figure: "private pages only, end − start", unit: "MB", values: [end.private - start.private], detail: true },
      { figure: "open database listeners, end − start", unit: "count", values: [end.listeners - start.listeners], target: { text: "0", atMost: 0 } },
      { figure: "open database listeners at the start", unit: "count", values: [start.listeners], detail: true },
      { figure: "open database listeners at the end", unit: "count", values: [end.listeners], detail: true },
      // The database library reschedules a statistics report of its own at random: one may come or go.
      { figure: "pending timers, end − start", unit: "count", values: [end.timers - start.timers], target: { text: "≤ 1", atMost: 1 } },
      { figure: "pending timers at the start", unit: "count", values: [start.timers], detail: true },
      { figure: "pending timers at the end", unit: "count", values: [end.timers], detail: true },
    ];
  } finally {
    await fixture.stop();
  }
}

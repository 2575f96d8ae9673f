import { createRoot, createSignal } from "solid-js";
import { afterEach, describe, expect, it, vi } from "vitest";
import { deferred, type Deferred } from "../../testing/deferred";
import { FakeFrames } from "../../testing/fake-frames";
import type { BroadcastAction, CourseProgress, Lesson, TimelineEntry } from "../../../model/records";
import { createSelfPacedSession, SAVE_DEADLINE_MS, type SelfPacedData, type SelfPacedSession } from "./self-paced-session";

const lesson = (id: string, ...stepIds: string[]): Lesson => ({
  id,
  title: id,
  steps: stepIds.map((step_id) => ({ step_id, type: "watch", instructions: "" })),
});
const LESSONS = [lesson("html", "intro", "create", "headings"), lesson("css", "link"), lesson("js", "hello")];
const RECORDING: TimelineEntry[] = [
  { offset_seconds: 0, action: "layout", mode: "lesson_view" },
  { offset_seconds: 4, action: "slide", slide: 1, step_id: "create" },
  { offset_seconds: 8, action: "navigate_lesson", lessonId: "css" },
  { offset_seconds: 9, action: "slide", slide: 2, step_id: "not-in-this-lesson" },
  { offset_seconds: 12, action: "slide", slide: 3, step_id: "headings" },
];
const emptyProgress = (): CourseProgress => ({ enrolled_at: null, last_accessed: null, completed_lessons: [], step_completions: {} });

/** A data layer whose every call waits until the test settles it, except the loads it answers at once. */
class FakeData implements SelfPacedData {
  timelines: Record<string, TimelineEntry[]> = { html: RECORDING };
  timelineCalls: { lessonId: string; answer: Deferred<TimelineEntry[]> }[] = [];
  holdTimelines = false;
  writes: string[] = [];
  failNext: Error | null = null;

  getCourse = async () => ({ id: "web", title: "Web", mode: "self_paced", lesson_order: [] });
  getLessons = async () => LESSONS;
  openProgress = async () => emptyProgress();
  getTimeline = (_courseId: string, lessonId: string) => {
    const answer = deferred<TimelineEntry[]>();
    this.timelineCalls.push({ lessonId, answer });
    if (!this.holdTimelines) answer.resolve(this.timelines[lessonId] ?? []);
    return answer.promise;
  };
  markStepComplete = async (_uid: string, _courseId: string, lessonId: string, stepId: string) => this.write(`step ${lessonId}:${stepId}`);
  markLessonComplete = async (_uid: string, _courseId: string, lessonId: string) => this.write(`lesson ${lessonId}`);

  private write(what: string): void {
    if (this.failNext) {
      const error = this.failNext;
      this.failNext = null;
      throw error;
    }
    this.writes.push(what);
  }
}

let dispose: (() => void) | undefined;
afterEach(() => {
  dispose?.();
  dispose = undefined;
  vi.restoreAllMocks();
});

const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

async function open(data = new FakeData(), uid: string | null = "u1") {
  const frames = new FakeFrames();
  const applied: BroadcastAction[] = [];
  const [currentUid, setUid] = createSignal<string | null>(uid);
  const reconnections = new Set<() => void>();
  const onConnected = (run: () => void) => {
    reconnections.add(run);
    return () => reconnections.delete(run);
  };
  const session = createRoot((d) => {
    dispose = d;
    return createSelfPacedSession(data, { courseId: "web", uid: currentUid, onConnected }, { frames, apply: (a) => applied.push(a) });
  });
  await settle();
  const reconnect = () => [...reconnections].forEach((run) => run());
  return { session, data, frames, applied, setUid, reconnect };
}

const completedSteps = (s: SelfPacedSession) => s.completedKeys();

describe("recording replay", () => {
  it('plays the viewed lesson\'s recording: a "slide" moves the step guide, a "navigate_lesson" leaves the lesson alone', async () => {
    const { session, frames, applied } = await open();
    expect(session.hasRecording()).toBe(true);
    session.watchRecording();
    await settle();
    const replay = session.replay()!;
    expect(replay.player.playing()).toBe(false);
    expect(replay.player.currentTime()).toBe(0);
    expect(replay.entries).toHaveLength(RECORDING.length);

    replay.player.play();
    frames.frame();
    frames.run(5_000, 250);
    expect(session.viewedStepIndex()).toBe(1);

    // The student moves freely; the next recorded slide moves the view again.
    session.goToStep(0);
    frames.run(5_000, 250); // past the lesson change and a step this lesson lacks
    expect(session.viewedLessonIndex()).toBe(0);
    expect(session.viewedStepIndex()).toBe(0);
    frames.run(3_000, 250);
    expect(session.viewedStepIndex()).toBe(2);
    expect(applied.map((a) => a.action)).toEqual(RECORDING.map((e) => e.action));
  });

  it("choosing another lesson ends the replay; the button follows the newly viewed lesson", async () => {
    const { session, frames } = await open();
    session.watchRecording();
    await settle();
    const { player } = session.replay()!;
    player.play();
    session.selectLesson(1);
    expect(session.replay()).toBeNull();
    expect(player.playing()).toBe(false);
    expect(frames.waiting).toBe(0);
    expect(session.viewedStepIndex()).toBe(0);
    await settle();
    expect(session.hasRecording()).toBe(false);

    session.selectLesson(0);
    await settle();
    expect(session.hasRecording()).toBe(true);
  });

  it("drops timeline results for a lesson that is no longer viewed", async () => {
    const data = new FakeData();
    data.timelines.css = [{ offset_seconds: 0, action: "slide", step_id: "link" }];
    data.holdTimelines = true;
    const { session } = await open(data);
    session.selectLesson(1);
    session.selectLesson(2);
    await settle();
    const [html, css, js] = data.timelineCalls;
    expect([html.lessonId, css.lessonId, js.lessonId]).toEqual(["html", "css", "js"]);

    // Lessons 0 and 1 have recordings, but their answers come after the student moved to lesson 2.
    js.answer.resolve([]);
    html.answer.resolve(RECORDING);
    css.answer.resolve(data.timelines.css);
    await settle();
    expect(session.hasRecording()).toBe(false);

    // "Watch recording" asked for one lesson and answered after a move starts nothing.
    session.selectLesson(0);
    session.watchRecording();
    session.selectLesson(1);
    for (const call of data.timelineCalls.slice(3)) call.answer.resolve(data.timelines[call.lessonId] ?? []);
    await settle();
    expect(session.replay()).toBeNull();
  });

  it("an empty recording starts nothing", async () => {
    const data = new FakeData();
    data.timelines = {};
    const { session } = await open(data);
    expect(session.hasRecording()).toBe(false);
    session.watchRecording();
    await settle();
    expect(session.replay()).toBeNull();
  });

  it("closing the view stops a running replay", async () => {
    const { session, frames } = await open();
    session.watchRecording();
    await settle();
    session.replay()!.player.play();
    dispose!();
    dispose = undefined;
    expect(frames.waiting).toBe(0);
  });
});

describe("mark complete", () => {
  it("writes each step, then the lesson once its last step is saved, and shows both only once saved", async () => {
    const { session, data } = await open();
    expect(session.lessonPercent()).toBe(0);
    for (const step of LESSONS[0].steps) {
      session.markComplete(step);
      await settle();
    }
    expect(data.writes).toEqual(["step html:intro", "step html:create", "step html:headings", "lesson html"]);
    expect(session.lessonPercent()).toBe(100);
    expect(session.coursePercent()).toBe(33);
    expect(session.completedLessons()).toEqual(["html"]);

    // Completing a step of an already completed lesson again writes only the step.
    session.markComplete(LESSONS[0].steps[0]);
    await settle();
    expect(data.writes.slice(4)).toEqual(["step html:intro"]);
  });

  it("a refused step write leaves the step incomplete, says so in one line, and can be tried again", async () => {
    vi.spyOn(console, "error").mockImplementation(() => undefined);
    const { session, data } = await open();
    session.selectLesson(1);
    await settle();
    data.failNext = Object.assign(new Error("No document to update"), { code: "not-found" });
    session.markComplete(LESSONS[1].steps[0]);
    await settle();
    expect(completedSteps(session)).toEqual([]);
    expect(session.completedLessons()).toEqual([]);
    expect(session.saveFailure()).toMatchObject({
      message: "Progress not saved: your record is missing.",
      detail: "No document to update",
    });

    session.saveFailure()!.retry();
    await settle();
    expect(session.saveFailure()).toBeNull();
    expect(completedSteps(session)).toEqual(["css:link"]);
    expect(session.completedLessons()).toEqual(["css"]);
    expect(data.writes).toEqual(["step css:link", "lesson css"]);
  });

  it("a lesson write that found no cloud keeps the saved step, leaves the lesson unlisted, and its retry writes the lesson", async () => {
    vi.spyOn(console, "error").mockImplementation(() => undefined);
    const { session, data } = await open();
    session.selectLesson(2);
    await settle();
    const write = data.markLessonComplete;
    data.markLessonComplete = async () => {
      throw Object.assign(new Error("Request failed with error: Failed to fetch"), { code: "unknown" });
    };
    session.markComplete(LESSONS[2].steps[0]);
    await settle();
    expect(completedSteps(session)).toEqual(["js:hello"]);
    expect(session.completedLessons()).toEqual([]);
    expect(session.coursePercent()).toBe(0);
    expect(session.saveFailure()?.message).toBe("Progress not saved yet — will try again.");

    // Another step saved meanwhile does not hide this failure.
    session.selectLesson(0);
    session.markComplete(LESSONS[0].steps[0]);
    await settle();
    expect(session.saveFailure()?.message).toBe("Progress not saved yet — will try again.");

    data.markLessonComplete = write;
    session.saveFailure()!.retry();
    await settle();
    expect(session.saveFailure()).toBeNull();
    expect(session.completedLessons()).toEqual(["js"]);
  });

  it("a write without an answer says so after the deadline, is sent again when the connection is back, and ticks once taken", async () => {
    vi.useFakeTimers();
    try {
      vi.spyOn(console, "error").mockImplementation(() => undefined);
      const data = new FakeData();
      const attempts: Deferred<void>[] = [];
      data.markStepComplete = () => {
        const answer = deferred<void>();
        attempts.push(answer);
        return answer.promise;
      };
      const opening = open(data);
      await vi.advanceTimersByTimeAsync(0);
      const { session, reconnect } = await opening;
      session.markComplete(LESSONS[0].steps[0]);
      await vi.advanceTimersByTimeAsync(SAVE_DEADLINE_MS - 1);
      expect(session.saveFailure()).toBeNull();
      await vi.advanceTimersByTimeAsync(1);
      expect(session.saveFailure()?.message).toBe("Progress not saved yet — will try again.");
      expect(completedSteps(session)).toEqual([]);

      // Back: sent again though the first attempt still hangs; a click meanwhile sends nothing more.
      reconnect();
      session.markComplete(LESSONS[0].steps[0]);
      expect(attempts).toHaveLength(2);
      attempts[1].resolve();
      await vi.advanceTimersByTimeAsync(0);
      expect([completedSteps(session), session.saveFailure()]).toEqual([["html:intro"], null]);
      // The first attempt's late answer changes nothing.
      attempts[0].reject(Object.assign(new Error("late"), { code: "unknown" }));
      await vi.advanceTimersByTimeAsync(SAVE_DEADLINE_MS);
      expect([completedSteps(session), session.saveFailure()]).toEqual([["html:intro"], null]);
    } finally {
      vi.useRealTimers();
    }
  });

  it("a write refused by the cloud is not sent again by itself", async () => {
    vi.spyOn(console, "error").mockImplementation(() => undefined);
    const { session, data, reconnect } = await open();
    data.failNext = Object.assign(new Error("denied"), { code: "permission-denied" });
    session.markComplete(LESSONS[0].steps[0]);
    await settle();
    reconnect();
    await settle();
    expect(data.writes).toEqual([]);
    expect(session.saveFailure()?.message).toBe("Progress not saved: the cloud refused it.");
  });

  it("a second click while the write is on its way sends nothing more", async () => {
    const data = new FakeData();
    const held = deferred();
    data.markStepComplete = async () => {
      data.writes.push("step");
      await held.promise;
    };
    const { session } = await open(data);
    session.markComplete(LESSONS[0].steps[0]);
    session.markComplete(LESSONS[0].steps[0]);
    expect(data.writes).toEqual(["step"]);
    // Not shown before the cloud has answered.
    expect(completedSteps(session)).toEqual([]);
    held.resolve();
    await settle();
    expect(completedSteps(session)).toEqual(["html:intro"]);
  });

  it("without a signed-in student there is no progress and mark complete does nothing", async () => {
    const { session, data } = await open(new FakeData(), null);
    session.markComplete(LESSONS[0].steps[0]);
    await settle();
    expect(data.writes).toEqual([]);
    expect(session.progress()).toBeNull();
    expect(session.coursePercent()).toBe(0);
  });
});

describe("navigation", () => {
  it("moves within the lesson's steps and never past either end", async () => {
    const { session } = await open();
    session.goBack();
    expect(session.viewedStepIndex()).toBe(0);
    session.goNext();
    session.goNext();
    session.goNext();
    expect(session.viewedStepIndex()).toBe(2);
    session.goToStep(99);
    expect(session.viewedStep()?.step_id).toBe("headings");
    session.goToStep(-4);
    expect(session.viewedStepIndex()).toBe(0);
    session.selectLesson(1);
    expect(session.viewedStep()?.step_id).toBe("link");
    session.goNext();
    expect(session.viewedStepIndex()).toBe(0);
  });
});

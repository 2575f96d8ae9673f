import { describe, expect, it } from "vitest";
import type { Lesson } from "../../../model/records";
import {
  deriveClassroom,
  followActionCursor,
  followSessionCursor,
  goBack,
  goNext,
  goToStep,
  INITIAL_NAVIGATION,
  raiseFurthestLesson,
  returnToLive,
  selectLesson,
  type ClassroomInputs,
  type Navigation,
} from "./navigation";

const lesson = (id: string, stepCount: number): Lesson => ({
  id,
  title: id,
  steps: Array.from({ length: stepCount }, (_, i) => ({ step_id: `${id}-s${i}`, type: "watch", title: `${id} step ${i + 1}`, instructions: "" })),
});

/** Lesson 0 has four steps, lesson 1 two, lesson 2 none. */
const LESSONS = [lesson("l0", 4), lesson("l1", 2), lesson("l2", 0)];

const at = (lessonIndex: number, step: number, lastSeenCursor: string | null = null, furthestLesson = 0): Navigation => ({
  lesson: lessonIndex,
  step,
  furthestLesson,
  lastSeenCursor,
});

const view = (nav: Navigation, cursor: string | null, live = true, lessons: Lesson[] | null = LESSONS) =>
  deriveClassroom({ courseId: "c", lessons, live, cursor, nav } satisfies ClassroomInputs);

describe("session cursor rule", () => {
  it.each([
    // [case, viewed before, last seen, new cursor, viewed after, step video cleared]
    ["the first cursor moves the student there", at(0, 0), null, "c.1.1.0", [1, 1], false],
    ["on the live step: follows the instructor forwards", at(0, 2), "c.0.2.0", "c.0.3.0", [0, 3], true],
    ["on the live step: follows the instructor backwards", at(0, 2), "c.0.2.0", "c.0.1.0", [0, 1], true],
    ["ahead of the live step (an action moved it): follows too", at(0, 3), "c.0.1.0", "c.0.2.0", [0, 2], true],
    ["reviewing an earlier step: stays", at(0, 1), "c.0.2.0", "c.0.3.0", [0, 1], true],
    ["in an earlier lesson: stays", at(0, 3), "c.1.0.0", "c.1.1.0", [0, 3], true],
    ["a new lesson moves a reviewing student", at(0, 1), "c.0.3.0", "c.1.1.0", [1, 1], true],
    ["a new lesson moves a student on the live step", at(0, 3), "c.0.3.0", "c.1.0.0", [1, 0], true],
    ["the action part alone changes nothing", at(0, 2), "c.0.2.0", "c.0.2.7", [0, 2], false],
    ["the same cursor again changes nothing", at(0, 1), "c.0.2.0", "c.0.2.0", [0, 1], false],
    ["a step past the lesson's end is clamped to its last step", at(1, 1), "c.1.1.0", "c.1.5.0", [1, 1], true],
    ["a viewed step past the end is clamped even without a step change", at(1, 6), "c.1.1.0", "c.1.1.3", [1, 1], false],
  ] as const)("%s", (_case, before, lastSeen, cursor, [lessonAfter, stepAfter], cleared) => {
    const outcome = followSessionCursor({ ...before, lastSeenCursor: lastSeen }, cursor, LESSONS);
    expect([outcome.nav.lesson, outcome.nav.step]).toEqual([lessonAfter, stepAfter]);
    expect(outcome.nav.lastSeenCursor).toBe(cursor);
    expect(outcome.clearStepVideo).toBe(cleared);
  });

  it("a cursor before the lesson list waits for it, then moves the student there", () => {
    const waiting = followSessionCursor(at(0, 0), "c.1.1.0", null);
    expect(waiting.nav).toEqual(at(0, 0));
    const empty = followSessionCursor(waiting.nav, "c.1.1.0", []);
    expect(empty.nav).toEqual(at(0, 0));
    const arrived = followSessionCursor(empty.nav, "c.1.1.0", LESSONS);
    expect(arrived.nav).toEqual(at(1, 1, "c.1.1.0"));
  });

  it("no cursor forgets the last one, so the next cursor moves the student wherever they are", () => {
    const gone = followSessionCursor(at(0, 1, "c.0.3.0"), null, LESSONS);
    expect(gone.nav).toEqual(at(0, 1, null));
    expect(followSessionCursor(gone.nav, "c.0.3.0", LESSONS).nav).toEqual(at(0, 3, "c.0.3.0"));
  });
});

describe("action cursor rule", () => {
  it.each([
    ["moves to its lesson and step", at(0, 0), "c.1.1.2", [1, 1]],
    ["moves past the step lock", at(0, 1), "c.0.3.0", [0, 3]],
    ["none changes nothing", at(0, 2), null, [0, 2]],
    ["empty changes nothing", at(0, 2), "", [0, 2]],
  ] as const)("%s", (_case, before, cursor, [lessonAfter, stepAfter]) => {
    const after = followActionCursor({ ...before, lastSeenCursor: "c.0.1.0" }, cursor);
    expect([after.lesson, after.step]).toEqual([lessonAfter, stepAfter]);
    expect(after.lastSeenCursor).toBe("c.0.1.0");
  });
});

describe("derived values", () => {
  it.each([
    // [case, viewed, cursor, live, allowed, canGoBack, canGoNext, behind, status]
    ["on the live step", at(0, 2), "c.0.2.0", true, 2, true, false, false, "You are on the live step"],
    ["reviewing in the live lesson", at(0, 1), "c.0.2.0", true, 2, true, true, true, "Instructor is on step 3"],
    ["the action part plays no role", at(0, 2), "c.0.2.9", true, 2, true, false, false, "You are on the live step"],
    ["first step of the live lesson", at(0, 0), "c.0.0.0", true, 0, false, false, false, "You are on the live step"],
    ["live step past the lesson's end: the last step", at(1, 1), "c.1.5.0", true, 1, true, false, true, "Instructor is on step 6"],
    ["an earlier lesson: every step open", at(0, 0), "c.1.0.0", true, 3, false, true, true, null],
    ["a later lesson: every step open, not behind", at(1, 0), "c.0.3.0", true, 1, false, true, false, null],
    ["a lesson without steps", at(2, 0), "c.2.0.0", true, -1, false, false, false, "You are on the live step"],
    ["not live: every step open", at(0, 0), "c.0.1.0", false, 3, false, true, false, null],
    ["live without a cursor: lesson 0 step 0 is live, never behind", at(0, 1), null, true, 0, true, false, false, "You are on the live step"],
  ] as const)("%s", (_case, nav, cursor, live, allowed, canGoBack, canGoNext, behind, status) => {
    const v = view(nav, cursor, live);
    expect({
      allowed: v.allowedStepIndex,
      canGoBack: v.canGoBack,
      canGoNext: v.canGoNext,
      behind: v.behindLive,
      status: v.statusText,
    }).toEqual({ allowed, canGoBack, canGoNext, behind, status });
    expect(v.isBehindLiveStep).toBe(v.isLiveMode && behind);
  });

  it("the live position comes from the cursor, and the viewed step is limited to the lesson", () => {
    const v = view(at(1, 7), "c.0.2.5", true);
    expect([v.liveLesson, v.liveStep, v.viewingLiveLesson]).toEqual([0, 2, false]);
    expect(v.viewedLesson?.id).toBe("l1");
    expect(v.viewedStep?.step_id).toBe("l1-s1");
    expect(view(at(5, 0), "c.0.0.0").viewedLesson).toBeNull();
    expect(view(at(0, 0), "c.0.0.0", true, null).viewedStep).toBeNull();
    expect(view(at(0, 0), null, false).live).toBe(false);
  });
});

describe("furthest lesson", () => {
  it.each([
    ["lesson 0 is reachable at once", -1, 0, 0],
    ["rises with the live lesson", 0, 2, 2],
    ["never falls", 2, 1, 2],
  ])("%s", (_case, furthest, liveLesson, expected) => {
    expect(raiseFurthestLesson({ ...INITIAL_NAVIGATION, furthestLesson: furthest }, liveLesson).furthestLesson).toBe(expected);
  });

  it.each([
    // [case, furthest, chosen, live cursor, viewed after (null: not opened)]
    ["the live lesson opens at the live step", 1, 1, "c.1.1.0", [1, 1]],
    ["an earlier lesson opens at its first step", 1, 0, "c.1.1.0", [0, 0]],
    ["a lesson above the furthest seen is dimmed and stays shut", 0, 1, "c.0.2.0", null],
    ["a lesson outside the list stays shut", 5, 3, "c.0.2.0", null],
  ] as const)("select lesson: %s", (_case, furthest, chosen, cursor, expected) => {
    const nav = at(0, 2, cursor, furthest);
    const after = selectLesson(nav, chosen, view(nav, cursor), LESSONS.length);
    expect(after === nav ? null : [after.lesson, after.step]).toEqual(expected);
  });
});

describe("student navigation", () => {
  it.each([
    // [case, viewed, cursor, action, viewed step after]
    ["go to a step within the lock", at(0, 0), "c.0.2.0", (n: Navigation, v: ReturnType<typeof view>) => goToStep(n, 1, v), 1],
    ["go to a step above the lock: held at the live step", at(0, 0), "c.0.2.0", (n: Navigation, v: ReturnType<typeof view>) => goToStep(n, 3, v), 2],
    ["go to a negative step: the first", at(0, 2), "c.0.2.0", (n: Navigation, v: ReturnType<typeof view>) => goToStep(n, -4, v), 0],
    ["go to a step of a lesson without steps: nothing", at(2, 0), "c.0.2.0", (n: Navigation, v: ReturnType<typeof view>) => goToStep(n, 1, v), 0],
    ["back", at(0, 2), "c.0.2.0", goBack, 1],
    ["back on the first step: nothing", at(0, 0), "c.0.2.0", goBack, 0],
    ["next below the lock", at(0, 1), "c.0.2.0", goNext, 2],
    ["next on the live step: nothing", at(0, 2), "c.0.2.0", goNext, 2],
    ["next in an earlier lesson up to its last step", at(0, 3), "c.1.0.0", goNext, 3],
  ] as const)("%s", (_case, nav, cursor, act, expected) => {
    expect(act(nav, view(nav, cursor)).step).toBe(expected);
  });

  it.each([
    ["from an earlier lesson", at(0, 1), "c.1.1.0", [1, 1]],
    ["from an earlier step", at(1, 0), "c.1.1.3", [1, 1]],
    ["to a live step past the lesson's end: its last step", at(0, 0), "c.1.9.0", [1, 1]],
    ["to a live lesson without steps: step 0", at(0, 3), "c.2.4.0", [2, 0]],
  ] as const)("return to live %s", (_case, nav, cursor, expected) => {
    const after = returnToLive(nav, view(nav, cursor), LESSONS);
    expect([after.lesson, after.step]).toEqual(expected);
  });
});

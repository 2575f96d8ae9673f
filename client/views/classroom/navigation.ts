// Where the live classroom shows the student, and how that follows the instructor: the values
// derived from the session cursor and the viewed position, the cursor rules and the student's own
// navigation. Plain functions over plain values; the view holds the state and applies them.
import { compareCursor, formatCursor, parseCursor } from "../../../model/cursor";
import type { Lesson, Step } from "../../../model/records";

/** The viewed position and what the cursor rule remembers between cursors. */
export interface Navigation {
  /** Index of the lesson whose steps are shown. */
  lesson: number;
  /** Index of the step whose card is shown; may point past a shorter lesson's last step. */
  step: number;
  /** The highest live lesson index seen since the view opened; lessons above it cannot be chosen. */
  furthestLesson: number;
  /** The session cursor the cursor rule last handled. */
  lastSeenCursor: string | null;
}

export const INITIAL_NAVIGATION: Navigation = { lesson: 0, step: 0, furthestLesson: -1, lastSeenCursor: null };

export interface ClassroomInputs {
  courseId: string;
  /** The ordered lessons; null while they load. */
  lessons: readonly Lesson[] | null;
  /** The latest summary's `live`; false before the first one. */
  live: boolean;
  /** The session cursor; null while there is none. */
  cursor: string | null;
  nav: Navigation;
}

/** What the view shows, derived from its inputs. */
export interface ClassroomView {
  live: boolean;
  /** Lesson and step parts of the session cursor; 0 while there is no cursor. */
  liveLesson: number;
  liveStep: number;
  viewedLesson: Lesson | null;
  viewingLiveLesson: boolean;
  /** −1 when the viewed lesson has no steps. */
  allowedStepIndex: number;
  viewedStep: Step | null;
  behindLive: boolean;
  canGoBack: boolean;
  canGoNext: boolean;
  /** Live and viewing the live lesson: the step guide shows the live step lock. */
  isLiveMode: boolean;
  isBehindLiveStep: boolean;
  /** The step card's status line; null outside the live lesson. */
  statusText: string | null;
}

function lessonAt(lessons: readonly Lesson[] | null, index: number): Lesson | null {
  return lessons?.[index] ?? null;
}

function lastStepIndex(lesson: Lesson | null): number {
  return (lesson?.steps.length ?? 0) - 1;
}

/** The lesson and step parts of a session cursor, 0 and 0 when there is none. */
export function livePosition(cursor: string | null): { lesson: number; step: number } {
  if (!cursor) return { lesson: 0, step: 0 };
  const { lesson, step } = parseCursor(cursor);
  return { lesson, step };
}

export function deriveClassroom(inputs: ClassroomInputs): ClassroomView {
  const { courseId, lessons, live, cursor, nav } = inputs;
  const { lesson: liveLesson, step: liveStep } = livePosition(cursor);
  const viewedLesson = lessonAt(lessons, nav.lesson);
  const viewingLiveLesson = nav.lesson === liveLesson;
  const lastStep = lastStepIndex(viewedLesson);

  let allowedStepIndex = lastStep;
  if (lastStep >= 0 && live && viewingLiveLesson) allowedStepIndex = Math.min(liveStep, lastStep);

  const viewedStep = lastStep >= 0 ? viewedLesson!.steps[Math.min(Math.max(nav.step, 0), lastStep)] ?? null : null;

  // The action part plays no role: both positions are compared at action 0.
  const behindLive =
    live &&
    cursor !== null &&
    compareCursor(formatCursor(courseId, nav.lesson, nav.step, 0), formatCursor(courseId, liveLesson, liveStep, 0)) < 0;

  const isLiveMode = live && viewingLiveLesson;
  let statusText: string | null = null;
  if (isLiveMode) statusText = behindLive ? `Instructor is on step ${liveStep + 1}` : "You are on the live step";

  return {
    live,
    liveLesson,
    liveStep,
    viewedLesson,
    viewingLiveLesson,
    allowedStepIndex,
    viewedStep,
    behindLive,
    canGoBack: nav.step > 0,
    canGoNext: nav.step < allowedStepIndex,
    isLiveMode,
    isBehindLiveStep: isLiveMode && behindLive,
    statusText,
  };
}

/** The furthest lesson index rises with the live lesson and never falls. */
export function raiseFurthestLesson(nav: Navigation, liveLesson: number): Navigation {
  return liveLesson > nav.furthestLesson ? { ...nav, furthestLesson: liveLesson } : nav;
}

export interface CursorOutcome {
  nav: Navigation;
  /** The instructor moved to another step or lesson: the pushed step video goes away. */
  clearStepVideo: boolean;
}

/**
 * The session cursor rule, run whenever the session cursor or the lesson list changes.
 *
 * A cursor that arrives before the lesson list (or while the list is empty) waits for it: it is
 * not remembered, so when the list arrives the rule treats it as the first cursor and moves the
 * student there.
 */
export function followSessionCursor(nav: Navigation, cursor: string | null, lessons: readonly Lesson[] | null): CursorOutcome {
  if (cursor === null) return { nav: nav.lastSeenCursor === null ? nav : { ...nav, lastSeenCursor: null }, clearStepVideo: false };
  if (!lessons || lessons.length === 0) return { nav, clearStepVideo: false };

  const next = parseCursor(cursor);
  if (nav.lastSeenCursor === null) {
    return { nav: { ...nav, lesson: next.lesson, step: next.step, lastSeenCursor: cursor }, clearStepVideo: false };
  }
  const last = parseCursor(nav.lastSeenCursor);
  if (next.lesson !== last.lesson) {
    // A new lesson moves everybody, reviewing or not.
    return { nav: { ...nav, lesson: next.lesson, step: next.step, lastSeenCursor: cursor }, clearStepVideo: true };
  }

  let step = nav.step;
  let clearStepVideo = false;
  if (next.step !== last.step) {
    clearStepVideo = true;
    // A student on (or past) the instructor's step follows it, forwards or backwards; one reviewing
    // an earlier step stays there.
    if (nav.lesson === next.lesson && nav.step >= last.step) step = next.step;
  }
  const lastStep = lastStepIndex(lessonAt(lessons, nav.lesson));
  if (lastStep >= 0 && step > lastStep) step = lastStep;
  return { nav: { ...nav, step, lastSeenCursor: cursor }, clearStepVideo };
}

/** An instructor's action that carries a cursor moves the student there, past the step lock. */
export function followActionCursor(nav: Navigation, actionCursor: string | null): Navigation {
  if (!actionCursor) return nav;
  const { lesson, step } = parseCursor(actionCursor);
  return { ...nav, lesson, step };
}

/** A lesson plan row: only lessons up to the furthest live lesson may be chosen. */
export function selectLesson(nav: Navigation, index: number, view: ClassroomView, lessonCount: number): Navigation {
  if (!Number.isInteger(index) || index < 0 || index >= lessonCount || index > nav.furthestLesson) return nav;
  const step = view.live && index === view.liveLesson ? view.liveStep : 0;
  return { ...nav, lesson: index, step };
}

/** A step button: limited to what may be opened; nothing when the lesson has no steps. */
export function goToStep(nav: Navigation, index: number, view: ClassroomView): Navigation {
  if (view.allowedStepIndex < 0 || !Number.isFinite(index)) return nav;
  return { ...nav, step: Math.min(Math.max(Math.trunc(index), 0), view.allowedStepIndex) };
}

export function goBack(nav: Navigation, view: ClassroomView): Navigation {
  return view.canGoBack ? { ...nav, step: nav.step - 1 } : nav;
}

export function goNext(nav: Navigation, view: ClassroomView): Navigation {
  return view.canGoNext ? { ...nav, step: Math.min(nav.step + 1, view.allowedStepIndex) } : nav;
}

/** Back to the instructor's lesson and step, limited to that lesson's last step. */
export function returnToLive(nav: Navigation, view: ClassroomView, lessons: readonly Lesson[] | null): Navigation {
  const lastStep = lastStepIndex(lessonAt(lessons, view.liveLesson));
  return { ...nav, lesson: view.liveLesson, step: Math.max(0, Math.min(view.liveStep, lastStep)) };
}

// The self-paced player's state and actions, apart from its layout: the course and its lessons, the
// viewed lesson and step, the student's progress with its writes, and the recording replay. Made
// inside the view's reactive scope; the data layer is handed in, so tests run it on fakes.
import { createEffect, createMemo, createSignal, on, onCleanup, untrack, type Accessor } from "solid-js";
import type { Course, CourseProgress, Lesson, Step, StepVideo, TimelineEntry } from "../../../model/records";
import { stepKey } from "../../../model/records";
import { createRetryingRead } from "../../data/retrying-read";
import { TimelinePlayer, type TimelinePlayerOptions } from "../../components/replay/timeline-player";
import {
  completedKeys,
  completedLessons,
  coursePercent,
  lessonNeedsCompleting,
  lessonPercent,
  withLessonCompleted,
  withStepCompleted,
} from "./progress-rules";
import { SAVE_PENDING_TEXT, saveFailureDetail, saveFailureText, saveRetriesByItself } from "./save-failure-text";

/** The catalogue and progress operations the player uses. */
export interface SelfPacedData {
  getCourse(courseId: string): Promise<Course | null>;
  getLessons(courseId: string): Promise<Lesson[]>;
  getTimeline(courseId: string, lessonId: string): Promise<TimelineEntry[]>;
  openProgress(uid: string, courseId: string): Promise<CourseProgress>;
  markStepComplete(uid: string, courseId: string, lessonId: string, stepId: string): Promise<void>;
  markLessonComplete(uid: string, courseId: string, lessonId: string): Promise<void>;
}

/** A progress write that did not reach the cloud, and what trying again writes. */
export interface SaveFailure {
  /** Which write failed: "step " and the step key, or "lesson " and the lesson id. */
  key: string;
  /** One line for the student. */
  message: string;
  /** The failure as the cloud's client library reported it. */
  detail: string;
  retry(): void;
}

export interface Replay {
  player: TimelinePlayer;
  entries: readonly TimelineEntry[];
}

export interface SelfPacedSession {
  course: Accessor<Course | null | undefined>;
  /** Undefined while loading. */
  lessons: Accessor<Lesson[] | undefined>;
  viewedLessonIndex: Accessor<number>;
  viewedStepIndex: Accessor<number>;
  viewedLesson: Accessor<Lesson | undefined>;
  steps: Accessor<Step[]>;
  viewedStep: Accessor<Step | undefined>;
  stepVideo: Accessor<StepVideo | undefined>;
  progress: Accessor<CourseProgress | null>;
  completedKeys: Accessor<string[]>;
  completedLessons: Accessor<string[]>;
  lessonPercent: Accessor<number>;
  coursePercent: Accessor<number>;
  hasRecording: Accessor<boolean>;
  replay: Accessor<Replay | null>;
  saveFailure: Accessor<SaveFailure | null>;
  /** The course or its lessons could not be read (tried again when the connection comes back). */
  loadFailed: Accessor<boolean>;

  selectLesson(index: number): void;
  goToStep(index: number): void;
  goBack(): void;
  goNext(): void;
  markComplete(step: Step): void;
  watchRecording(): void;
  endReplay(): void;
  /** Reads the course and lessons again after a failure. */
  retryLoad(): void;
}

export interface SelfPacedInputs {
  courseId: string;
  /** The signed-in student's uid, or null. */
  uid: Accessor<string | null>;
  /**
   * Calls `run` each time the connection to the cloud is made again; without it, failed reads
   * and writes wait for "Try again".
   */
  onConnected?: (run: () => void) => () => void;
}

/** A progress write without an answer this long is said to be not saved yet. */
export const SAVE_DEADLINE_MS = 4_000;

/** Where the player's own failures are logged; the student sees them in the failure line. */
const logFailure = (what: string, error: unknown) => console.error(what, error);

/** `replayOptions.apply` is where a replay's actions go: the page's classroom state in the view. */
export function createSelfPacedSession(
  data: SelfPacedData,
  inputs: SelfPacedInputs,
  replayOptions: Omit<TimelinePlayerOptions, "onCursorChange">,
): SelfPacedSession {
  const { courseId } = inputs;
  const [viewedLessonIndex, setViewedLessonIndex] = createSignal(0);
  const [viewedStepIndex, setViewedStepIndex] = createSignal(0);
  const [progress, setProgress] = createSignal<CourseProgress | null>(null);
  const [hasRecording, setHasRecording] = createSignal(false);
  const [replay, setReplay] = createSignal<Replay | null>(null);
  const [saveFailure, setSaveFailure] = createSignal<SaveFailure | null>(null);
  let closed = false;

  // Loaded once; a failed read says so and is tried again when the connection comes back.
  const onConnected = inputs.onConnected ?? (() => () => undefined);
  const courseRead = createRetryingRead(() => data.getCourse(courseId), onConnected, (error) => logFailure("Loading the course failed:", error));
  const lessonsRead = createRetryingRead(() => data.getLessons(courseId), onConnected, (error) => logFailure("Loading the lessons failed:", error));
  const course = courseRead.value;
  const lessons = lessonsRead.value;

  const viewedLesson = createMemo(() => lessons()?.[viewedLessonIndex()]);
  const steps = createMemo(() => viewedLesson()?.steps ?? []);
  const clampedStepIndex = () => Math.min(Math.max(viewedStepIndex(), 0), steps().length - 1);
  const viewedStep = createMemo(() => (steps().length > 0 ? steps()[clampedStepIndex()] : undefined));
  const keys = createMemo(() => completedKeys(progress()));
  const lessonsDone = createMemo(() => completedLessons(progress()));

  // Opened afresh whenever the signed-in student changes; a late answer for an earlier student is dropped.
  // One that fails is opened again when the connection comes back.
  let progressFailedFor: string | null = null;
  function openProgressFor(uid: string): void {
    progressFailedFor = null;
    data.openProgress(uid, courseId).then(
      (record) => {
        if (!closed && inputs.uid() === uid) setProgress(record);
      },
      (error: unknown) => {
        logFailure("Opening the progress failed:", error);
        if (!closed && inputs.uid() === uid) progressFailedFor = uid;
      },
    );
  }
  const stopProgressRetry = onConnected(() => {
    if (!closed && progressFailedFor !== null && progressFailedFor === inputs.uid()) openProgressFor(progressFailedFor);
  });
  onCleanup(stopProgressRetry);
  createEffect(
    on(inputs.uid, (uid) => {
      setProgress(null);
      progressFailedFor = null;
      if (uid) openProgressFor(uid);
    }),
  );

  // Whether the viewed lesson has a recording. A load that finishes after the student has moved to
  // another lesson is dropped, so the button always speaks of the lesson on screen.
  createEffect(
    on(viewedLesson, (lesson) => {
      setHasRecording(false);
      if (!lesson) return;
      data.getTimeline(courseId, lesson.id).then(
        (entries) => {
          if (!closed && viewedLesson()?.id === lesson.id) setHasRecording(entries.length > 0);
        },
        // Without the timeline the button stays away; the next visit of the lesson asks again.
        (error: unknown) => logFailure("Loading the recording failed:", error),
      );
    }),
  );

  function endReplay(): void {
    const current = untrack(replay);
    if (!current) return;
    current.player.destroy();
    setReplay(null);
  }

  function selectLesson(index: number): void {
    endReplay();
    setViewedLessonIndex(index);
    setViewedStepIndex(0);
  }

  function goToStep(index: number): void {
    const count = steps().length;
    if (count === 0) return;
    setViewedStepIndex(Math.min(Math.max(index, 0), count - 1));
  }

  // Each progress write is shown only once the cloud has taken it. One without an answer within
  // the deadline, or failed for want of one, says so and is sent again by itself when the
  // connection comes back (or on "Try again"), even while the first attempt still hangs; whichever
  // attempt the cloud takes first counts.
  interface Save {
    /** "step " and the step key, or "lesson " and the lesson id. */
    key: string;
    what: string;
    write(): Promise<void>;
    saved(): Promise<void> | void;
    /** One of its attempts has been taken by the cloud. */
    taken?: boolean;
  }
  /** Attempts under way and not yet overdue, by key: a second click sends nothing more. */
  const sending = new Map<string, number>();
  /** Writes waiting for the connection to come back, by key. */
  const waiting = new Map<string, () => void>();
  let attempts = 0;

  /** A write that has now succeeded takes its own failure line away, and no other. */
  function clearFailure(key: string): void {
    if (saveFailure()?.key === key) setSaveFailure(null);
  }

  function waitForConnection(save: Save, error: unknown, detail: string): void {
    waiting.set(save.key, () => send(save));
    setSaveFailure({ key: save.key, message: SAVE_PENDING_TEXT, detail: error === undefined ? detail : saveFailureDetail(error), retry: () => send(save) });
  }

  function send(save: Save): void {
    if (closed || save.taken || sending.has(save.key)) return;
    const attempt = ++attempts;
    sending.set(save.key, attempt);
    waiting.delete(save.key);
    let answered = false;
    const overdue = setTimeout(() => {
      if (answered || closed || sending.get(save.key) !== attempt) return;
      sending.delete(save.key);
      waitForConnection(save, undefined, "No answer from the cloud yet");
    }, SAVE_DEADLINE_MS);
    const finish = () => {
      answered = true;
      clearTimeout(overdue);
      if (sending.get(save.key) === attempt) sending.delete(save.key);
    };
    save.write().then(
      async () => {
        finish();
        if (closed || save.taken) return;
        save.taken = true;
        waiting.delete(save.key);
        clearFailure(save.key);
        await save.saved();
      },
      (error: unknown) => {
        finish();
        logFailure(`${save.what} failed:`, error);
        // Another attempt took it, or one is under way and will speak for itself.
        if (closed || save.taken || sending.has(save.key)) return;
        if (saveRetriesByItself(error)) waitForConnection(save, error, "");
        else {
          waiting.delete(save.key);
          setSaveFailure({ key: save.key, message: saveFailureText(error), detail: saveFailureDetail(error), retry: () => send(save) });
        }
      },
    );
  }

  const stopSavingAgain = onConnected(() => {
    for (const again of [...waiting.values()]) again();
  });
  onCleanup(stopSavingAgain);

  function completeLesson(uid: string, lesson: Lesson): void {
    send({
      key: `lesson ${lesson.id}`,
      what: "Saving the lesson's completion",
      write: () => data.markLessonComplete(uid, courseId, lesson.id),
      saved: () => void setProgress((p) => (p ? withLessonCompleted(p, lesson.id) : p)),
    });
  }

  function completeStep(uid: string, lesson: Lesson, step: Step): void {
    const key = stepKey(lesson.id, step.step_id);
    send({
      key: `step ${key}`,
      what: "Saving the step's completion",
      write: () => data.markStepComplete(uid, courseId, lesson.id, step.step_id),
      saved: () => {
        const updated = progress() ? withStepCompleted(progress()!, key, null) : null;
        setProgress(updated);
        if (updated && lessonNeedsCompleting(updated, lesson)) completeLesson(uid, lesson);
      },
    });
  }

  function markComplete(step: Step): void {
    const uid = inputs.uid();
    const lesson = viewedLesson();
    if (!uid || !lesson) return;
    completeStep(uid, lesson, step);
  }

  function watchRecording(): void {
    const lesson = viewedLesson();
    if (!lesson || replay()) return;
    void data.getTimeline(courseId, lesson.id).then((entries) => {
      // Dropped when the student has moved on or started a replay meanwhile.
      if (closed || entries.length === 0 || replay() || viewedLesson()?.id !== lesson.id) return;
      const player = new TimelinePlayer(entries, {
        ...replayOptions,
        // A recorded slide moves the step guide; a recorded lesson change is not followed.
        onCursorChange: (_lessonId, stepId) => {
          if (stepId === null) return;
          const index = steps().findIndex((s) => s.step_id === stepId);
          if (index >= 0) setViewedStepIndex(index);
        },
      });
      setReplay({ player, entries: player.entries });
    });
  }

  onCleanup(() => {
    closed = true;
    endReplay();
  });

  return {
    course,
    lessons,
    viewedLessonIndex,
    viewedStepIndex,
    viewedLesson,
    steps,
    viewedStep,
    stepVideo: () => viewedStep()?.video,
    progress,
    completedKeys: keys,
    completedLessons: lessonsDone,
    lessonPercent: () => lessonPercent(viewedLesson(), keys()),
    coursePercent: () => coursePercent(lessonsDone(), lessons()?.length ?? 0),
    hasRecording,
    replay,
    saveFailure,
    loadFailed: () => courseRead.current().state === "failed" || lessonsRead.current().state === "failed",
    retryLoad() {
      courseRead.retry();
      lessonsRead.retry();
    },
    selectLesson,
    goToStep,
    goBack: () => {
      if (viewedStepIndex() > 0) setViewedStepIndex((i) => i - 1);
    },
    goNext: () => {
      if (viewedStepIndex() < steps().length - 1) setViewedStepIndex((i) => i + 1);
    },
    markComplete,
    watchRecording,
    endReplay,
  };
}

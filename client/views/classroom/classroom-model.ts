// The live classroom's state and wiring: the course and lessons, the session and broadcast
// subscriptions, the viewed position as the cursor rules move it, the stream and the student's own
// controls. The rules themselves are the plain functions beside this file; the view only draws, and
// reaches the classroom state only through this model.
//
// Must be created inside a reactive owner (a component): the subscriptions end with it.
import { batch, createEffect, createMemo, createSignal, on, onCleanup, untrack, type Accessor } from "solid-js";
import type { ClassroomState, SnippetState, StepVideoState } from "../../data/classroom-state";
import { actionKey, hidesRepeatedNotice, isRepeatDelivery, shownNotice, type ClassroomNotice } from "../../data/instructor-notice";
import type { Course, BroadcastAction, Lesson } from "../../../model/records";
import { createRetryingRead } from "../../data/retrying-read";
import type { LiveSessionSummary } from "../../data/session-summary";
import { HEALTHY, keepsFailing, recheckAccessNow, type WatcherStatus } from "../../data/watcher";
import { FONT_DEFAULT, largerFont, smallerFont, zoomFactor } from "./layout";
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
  type ClassroomView,
  type Navigation,
} from "./navigation";
import { isStaleStepVideo } from "./step-video";
import { INITIAL_SOUND, moveVolume, nextStreamId, playerMessage, reloadsStream, toggleMute, type PlayerCommand, type SoundState } from "./stream";

/** What the classroom needs from the data layer; the view passes the real one. */
export interface ClassroomData {
  getCourse(courseId: string): Promise<Course | null>;
  getLessons(courseId: string): Promise<Lesson[]>;
  watchLiveSession(courseId: string, deliver: (summary: LiveSessionSummary) => void, onStatus?: (status: WatcherStatus) => void): () => void;
  watchBroadcast(courseId: string, lessonId: string, deliver: (action: BroadcastAction) => void, onStatus?: (status: WatcherStatus) => void): () => void;
  state: ClassroomState;
  /** Calls `run` each time the connection to the cloud is made again; returns a stop function. */
  onConnected(run: () => void): () => void;
  /** Asks for the student's access record again; a course no longer open sends the student away. */
  recheckAccess(): void;
}

export interface ClassroomModel {
  courseId: string;
  course: Accessor<Course | null>;
  lessons: Accessor<readonly Lesson[] | null>;
  summary: Accessor<LiveSessionSummary | null>;
  nav: Accessor<Navigation>;
  view: Accessor<ClassroomView>;
  /** The instructor's live lesson, which the assistant's context describes. */
  liveLesson: Accessor<Lesson | null>;
  fontSize: Accessor<number>;
  zoom: Accessor<number>;
  streamId: Accessor<string | null>;
  streamReloadCount: Accessor<number>;
  sound: Accessor<SoundState>;
  ptyId: Accessor<number | undefined>;
  /** The layout mode the instructor or the student chose last (any text a "layout" action carried). */
  layoutMode: Accessor<string>;
  /** The video the instructor pushed, or null. */
  stepVideo: Accessor<StepVideoState | null>;
  /** The code the instructor pushed, or null once the student has dismissed it. */
  codeSnippet: Accessor<SnippetState | null>;
  /** The instructor notice the toast shows, or null. */
  toast: Accessor<ClassroomNotice | null>;
  /** The course or its lessons could not be read (tried again when the connection comes back). */
  loadFailed: Accessor<boolean>;
  /** The session or broadcast subscription keeps being refused or cancelled. */
  classUnreachable: Accessor<boolean>;

  /** Reads the course and lessons again after a failure. */
  retryLoad(): void;
  selectLesson(index: number): void;
  goToStep(index: number): void;
  goBack(): void;
  goNext(): void;
  returnToLive(): void;
  increaseFont(): void;
  decreaseFont(): void;
  toggleMute(): void;
  moveVolume(value: string): void;
  setPtyId(id: number | undefined): void;
  setLayoutMode(mode: string): void;
  dismissSnippet(): void;
  /** The stream frame, or null when it leaves the page; player commands are posted to it. */
  attachPlayer(frame: HTMLIFrameElement | null): void;
}

export function createClassroomModel(courseId: string, data: ClassroomData): ClassroomModel {
  const { state } = data;
  const [summary, setSummary] = createSignal<LiveSessionSummary | null>(null);
  const [nav, setNav] = createSignal<Navigation>(INITIAL_NAVIGATION);
  const [fontSize, setFontSize] = createSignal(FONT_DEFAULT);
  const [streamId, setStreamId] = createSignal<string | null>(null);
  const [streamReloadCount, setStreamReloadCount] = createSignal(0);
  const [sound, setSound] = createSignal<SoundState>(INITIAL_SOUND);
  const [ptyId, setPtyId] = createSignal<number | undefined>(undefined);
  const [hiddenNotice, setHiddenNotice] = createSignal<ClassroomNotice | null>(null);
  let player: HTMLIFrameElement | null = null;

  // A failed read says so and is tried again when the connection comes back.
  const logLoad = (error: unknown) => console.error("Loading the course failed:", error);
  const courseRead = createRetryingRead(() => data.getCourse(courseId), data.onConnected, logLoad);
  const lessonsRead = createRetryingRead<readonly Lesson[]>(() => data.getLessons(courseId), data.onConnected, logLoad);
  const course = createMemo(() => courseRead.value() ?? null);
  const lessons = createMemo(() => lessonsRead.value() ?? null);
  const loadFailed = () => courseRead.current().state === "failed" || lessonsRead.current().state === "failed";

  // Each feed's watcher state; a refusal that persists asks whether the access is really gone.
  const [sessionStatus, setSessionStatus] = createSignal<WatcherStatus>(HEALTHY);
  const [broadcastStatus, setBroadcastStatus] = createSignal<WatcherStatus>(HEALTHY);
  const follow = (set: (status: WatcherStatus) => void) => (status: WatcherStatus) => {
    set(status);
    if (recheckAccessNow(status)) data.recheckAccess();
  };

  const live = createMemo(() => summary()?.live ?? false);
  const cursor = createMemo(() => summary()?.cursor ?? null);
  const view = createMemo(() => deriveClassroom({ courseId, lessons: lessons(), live: live(), cursor: cursor(), nav: nav() }));
  const liveLessonIndex = createMemo(() => view().liveLesson);

  createEffect(on(liveLessonIndex, (index) => setNav((n) => raiseFurthestLesson(n, index))));

  createEffect(
    on([cursor, lessons], ([c, list]) => {
      const outcome = followSessionCursor(untrack(nav), c, list);
      setNav(outcome.nav);
      if (outcome.clearStepVideo) state.setStepVideo(null);
    }),
  );

  // Also runs at once, so a cursor left by an earlier visit (or a replay) moves the view on opening.
  createEffect(on(state.actionCursor, (c) => setNav((n) => followActionCursor(n, c))));

  createEffect(
    on(state.stepVideo, (next, previous) => {
      if (reloadsStream(previous ?? null, next, untrack(streamId))) setStreamReloadCount((n) => n + 1);
    }),
  );

  // ---- feeds ----

  let lastActionKey: string | null = null;
  function applyDelivered(action: BroadcastAction): void {
    const repeat = isRepeatDelivery(lastActionKey, action);
    lastActionKey = actionKey(action);
    // The video of a step the class has left stays away; its cursor is the one already applied.
    if (isStaleStepVideo(action, repeat, untrack(cursor))) return;
    const before = state.notice();
    const beforeShown = before !== null && before !== hiddenNotice();
    state.applyBroadcastAction(action);
    if (repeat && hidesRepeatedNotice(before, beforeShown, state.notice())) setHiddenNotice(state.notice());
  }

  let stopBroadcast: (() => void) | null = null;
  const stopSession = data.watchLiveSession(courseId, (next) => {
    batch(() => {
      setSummary(next);
      setStreamId((id) => nextStreamId(id, next));
    });
    // Every summary subscribes afresh; the new subscription delivers the current action again.
    stopBroadcast?.();
    setBroadcastStatus(HEALTHY);
    stopBroadcast = next.activeLessonId ? data.watchBroadcast(courseId, next.activeLessonId, applyDelivered, follow(setBroadcastStatus)) : null;
  }, follow(setSessionStatus));
  onCleanup(() => {
    stopSession();
    stopBroadcast?.();
    stopBroadcast = null;
  });

  // ---- stream ----

  function send(commands: PlayerCommand[]): void {
    for (const command of commands) player?.contentWindow?.postMessage(playerMessage(command), "*");
  }

  // The state's notice, unless it is a repeat delivery's old news on this visit.
  const toast = createMemo(() => shownNotice(state.notice(), hiddenNotice()));

  return {
    courseId,
    course,
    lessons,
    summary,
    nav,
    view,
    liveLesson: () => lessons()?.[view().liveLesson] ?? null,
    fontSize,
    zoom: () => zoomFactor(fontSize()),
    streamId,
    streamReloadCount,
    sound,
    ptyId,
    layoutMode: state.layoutMode,
    stepVideo: state.stepVideo,
    codeSnippet: state.codeSnippet,
    toast,
    loadFailed,
    classUnreachable: () => keepsFailing(sessionStatus()) || keepsFailing(broadcastStatus()),
    retryLoad() {
      courseRead.retry();
      lessonsRead.retry();
    },
    selectLesson: (index) => setNav((n) => selectLesson(n, index, view(), lessons()?.length ?? 0)),
    goToStep: (index) => setNav((n) => goToStep(n, index, view())),
    goBack: () => setNav((n) => goBack(n, view())),
    goNext: () => setNav((n) => goNext(n, view())),
    returnToLive: () => setNav((n) => returnToLive(n, view(), lessons())),
    increaseFont: () => setFontSize(largerFont),
    decreaseFont: () => setFontSize(smallerFont),
    toggleMute() {
      const result = toggleMute(sound());
      setSound(result.sound);
      send(result.commands);
    },
    moveVolume(value) {
      const result = moveVolume(sound(), value);
      setSound(result.sound);
      send(result.commands);
    },
    setPtyId: (id) => setPtyId(id),
    setLayoutMode: (mode) => state.setLayoutMode(mode),
    dismissSnippet: () => state.setCodeSnippet(null),
    attachPlayer(frame) {
      player = frame;
    },
  };
}

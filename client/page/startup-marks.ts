// Named points of the start-up in the page's performance timeline (User Timing marks). They cost
// nothing to keep and let anyone, the start-up benchmark in bench/ among them, see where the
// time from navigation to a painted first screen goes.

export const STARTUP_MARKS = {
  /** The entry module runs: every script of the first screen has loaded and run. */
  boot: "qlm:boot",
  /** The sign-in state is known for the first time. */
  authReady: "qlm:auth-ready",
  /** The splash is shown for the first time (never before the first screen when the first route is known). */
  splash: "qlm:splash",
  /** The first frame that shows anything but the page's background (splash or first screen) has been drawn. */
  firstFrame: "qlm:first-frame",
  /** The first screen (sign-in screen or lobby) is mounted. */
  screenMounted: "qlm:screen-mounted",
  /** The first frame after the first screen was mounted has been drawn. */
  screenPainted: "qlm:screen-painted",
  /** The lobby's course cards have been drawn for the first time. */
  coursesPainted: "qlm:courses-painted",
} as const;

type StartupMark = (typeof STARTUP_MARKS)[keyof typeof STARTUP_MARKS];

/** Marks `name` the first time only; later calls (a second sign-in, a remount) are ignored. */
export function markStartup(name: StartupMark): void {
  if (typeof performance === "undefined" || typeof performance.mark !== "function") return;
  if (performance.getEntriesByName(name, "mark").length > 0) return;
  performance.mark(name);
}

/** Runs `marked` once the frame being prepared now has been drawn. */
function afterNextFrame(marked: () => void): void {
  // The frame callback runs just before the frame is drawn; the task after it runs once it is.
  requestAnimationFrame(() => setTimeout(marked, 0));
}

const hasMark = (name: StartupMark) =>
  typeof performance !== "undefined" &&
  typeof performance.getEntriesByName === "function" &&
  performance.getEntriesByName(name, "mark").length > 0;

let firstFrameDrawn = false;
let pendingFirstFrame = false;
const afterFrame: Array<() => void> = [];

/**
 * Runs `work` once the first frame showing anything (splash or first screen) has been drawn, at
 * once if it has, so work that can wait (loading the sign-in library, the storage handle) never
 * delays it.
 */
export function afterFirstFrame(work: () => void): void {
  if (firstFrameDrawn) setTimeout(work, 0);
  else afterFrame.push(work);
}

/** Called by whatever the first frame shows, when it is mounted. */
export function markFirstFrame(): void {
  if (firstFrameDrawn || hasMark(STARTUP_MARKS.firstFrame) || pendingFirstFrame) return;
  pendingFirstFrame = true;
  afterNextFrame(() => {
    markStartup(STARTUP_MARKS.firstFrame);
    firstFrameDrawn = true;
    for (const work of afterFrame.splice(0)) work();
  });
}

/** Called when a splash is mounted. */
export function markSplash(): void {
  markStartup(STARTUP_MARKS.splash);
  markFirstFrame();
}

/** Marks the first screen (sign-in screen or lobby) as mounted now, and as painted once the next frame has been drawn. */
export function markFirstScreen(): void {
  if (hasMark(STARTUP_MARKS.screenMounted)) return;
  markStartup(STARTUP_MARKS.screenMounted);
  markFirstFrame();
  afterNextFrame(() => markStartup(STARTUP_MARKS.screenPainted));
}

/** Marks the lobby's course cards as painted once the next frame has been drawn. */
export function markCoursesShown(): void {
  if (hasMark(STARTUP_MARKS.coursesPainted)) return;
  afterNextFrame(() => markStartup(STARTUP_MARKS.coursesPainted));
}

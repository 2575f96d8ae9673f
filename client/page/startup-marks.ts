// Named points of the start-up in the page's performance timeline (User Timing marks). They cost
// nothing to keep and let anyone, the start-up benchmark in bench/ among them, see where the
// time from navigation to a painted first screen goes.

export const STARTUP_MARKS = {
  /** The entry module runs: every script of the first screen has loaded and run. */
  boot: "qlm:boot",
  /** The sign-in state is known for the first time. */
  authReady: "qlm:auth-ready",
  /** The first screen (sign-in screen or lobby) is mounted. */
  screenMounted: "qlm:screen-mounted",
  /** The first frame after the first screen was mounted has been drawn. */
  screenPainted: "qlm:screen-painted",
} as const;

type StartupMark = (typeof STARTUP_MARKS)[keyof typeof STARTUP_MARKS];

/** Marks `name` the first time only; later calls (a second sign-in, a remount) are ignored. */
export function markStartup(name: StartupMark): void {
  if (typeof performance === "undefined" || typeof performance.mark !== "function") return;
  if (performance.getEntriesByName(name, "mark").length > 0) return;
  performance.mark(name);
}

let firstScreenPainted = false;
const afterPaint: Array<() => void> = [];

/** Runs `work` once the first screen has been drawn (at once if it has), so it never delays it. */
export function afterFirstScreen(work: () => void): void {
  if (firstScreenPainted) setTimeout(work, 0);
  else afterPaint.push(work);
}

/** Marks the first screen as mounted now, and as painted once the next frame has been drawn. */
export function markFirstScreen(): void {
  if (typeof performance === "undefined" || performance.getEntriesByName(STARTUP_MARKS.screenMounted, "mark").length > 0) return;
  markStartup(STARTUP_MARKS.screenMounted);
  // The frame callback runs just before the frame is drawn; the task after it runs once it is.
  requestAnimationFrame(() =>
    setTimeout(() => {
      markStartup(STARTUP_MARKS.screenPainted);
      firstScreenPainted = true;
      for (const work of afterPaint.splice(0)) work();
    }, 0),
  );
}

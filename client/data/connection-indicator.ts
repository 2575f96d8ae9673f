// When to tell the student that the connection is gone: only once it has been lost for a while,
// so a short blip shows nothing, and at once when it is back.
import type { Timers } from "./watcher";

/** How long the connection must stay lost before the page says so. */
export const LOST_NOTICE_DELAY_MS = 2_000;

export interface LossIndicator {
  /** The database's connection state as it changes. */
  report(connected: boolean): void;
  /** The connection is known to be dead (not just not there yet): shown at once, until it is back. */
  showNow(): void;
  /** Stops a pending timer; nothing is shown afterwards. */
  dispose(): void;
}

/** `show` is called with true once lost for `delayMs`, and with false when the connection is back. */
export function createLossIndicator(show: (lost: boolean) => void, timers: Timers, delayMs = LOST_NOTICE_DELAY_MS): LossIndicator {
  let timer: unknown = null;
  let shown = false;
  let disposed = false;
  const cancelTimer = () => {
    if (timer !== null) timers.clear(timer);
    timer = null;
  };
  return {
    report(connected) {
      if (disposed) return;
      if (connected) {
        cancelTimer();
        if (shown) {
          shown = false;
          show(false);
        }
        return;
      }
      if (shown || timer !== null) return;
      timer = timers.set(() => {
        timer = null;
        shown = true;
        show(true);
      }, delayMs);
    },
    showNow() {
      if (disposed || shown) return;
      cancelTimer();
      shown = true;
      show(true);
    },
    dispose() {
      disposed = true;
      cancelTimer();
    },
  };
}

// One database subscription that comes back by itself. When the database cancels it (a listen
// refused by the rules, a token being refreshed, a roster entry rewritten), the watcher waits on
// the retry schedule and subscribes again, for as long as it has not been stopped. Its state is
// reported at every change, so views can say what is going on; they never retry by themselves.
import { retryDelayMs } from "./retry-schedule";

/** subscribed: listening (values may or may not have come yet); waiting: cancelled, a retry is due; stopped: for good. */
export type WatcherState = "subscribed" | "waiting" | "stopped";

export interface WatcherStatus {
  state: WatcherState;
  /** Cancellations since a value last arrived; 0 while healthy. */
  failures: number;
  /** Why the last subscription was cancelled, while `failures` is above 0. */
  error: Error | null;
}

export const HEALTHY: WatcherStatus = { state: "subscribed", failures: 0, error: null };

/** Starts one subscription; returns its unsubscribe. `cancelled` may be called once, after which nothing more arrives. */
export type Subscribe<T> = (deliver: (value: T) => void, cancelled: (error: Error) => void) => () => void;

export interface Timers {
  set(run: () => void, ms: number): unknown;
  clear(handle: unknown): void;
}

/** The page's own timers. */
export const realTimers: Timers = {
  set: (run, ms) => setTimeout(run, ms),
  clear: (handle) => clearTimeout(handle as ReturnType<typeof setTimeout>),
};

export interface WatcherOptions<T> {
  subscribe: Subscribe<T>;
  deliver: (value: T) => void;
  /**
   * Calls its argument each time the connection to the database is made again; returns a stop.
   * A watcher waiting for its next try then subscribes at once, its back-off started afresh.
   */
  reconnected?: (run: () => void) => () => void;
  /** Called whenever the status changes; not called for the status the watcher starts in. */
  onStatus?: (status: WatcherStatus) => void;
  timers?: Timers;
  /** For the schedule's jitter, in [0, 1). */
  random?: () => number;
}

/** Subscribes now; the returned function stops the watcher (again: nothing). */
export function watch<T>(options: WatcherOptions<T>): () => void {
  const timers = options.timers ?? realTimers;
  const random = options.random ?? Math.random;
  let status: WatcherStatus = HEALTHY;
  let unsubscribe: (() => void) | null = null;
  let retryTimer: unknown = null;
  // Each subscription gets its own number: a late callback of an earlier one is ignored.
  let attempt = 0;

  function report(next: WatcherStatus): void {
    if (next.state === status.state && next.failures === status.failures && next.error === status.error) return;
    status = next;
    options.onStatus?.(status);
  }

  function cancelled(mine: number, error: Error): void {
    if (mine !== attempt || status.state === "stopped") return;
    attempt++;
    const stale = unsubscribe;
    unsubscribe = null;
    stale?.();
    const failures = status.failures + 1;
    report({ state: "waiting", failures, error });
    retryTimer = timers.set(() => {
      retryTimer = null;
      subscribe();
    }, retryDelayMs(failures, random()));
  }

  function subscribe(): void {
    const mine = ++attempt;
    if (status.state === "waiting") report({ ...status, state: "subscribed" });
    try {
      const stop = options.subscribe(
        (value) => {
          if (mine !== attempt || status.state === "stopped") return;
          if (status.failures > 0) report(HEALTHY);
          options.deliver(value);
        },
        (error) => cancelled(mine, error),
      );
      // A cancellation reported while subscribing already moved on to the next attempt.
      if (mine === attempt) unsubscribe = stop;
      else stop();
    } catch (error) {
      cancelled(mine, error instanceof Error ? error : new Error(String(error)));
    }
  }

  // The connection is back: the wait was for it, so there is no reason to wait any longer.
  const stopHearing = options.reconnected?.(() => {
    if (status.state !== "waiting") return;
    if (retryTimer !== null) timers.clear(retryTimer);
    retryTimer = null;
    report(HEALTHY);
    subscribe();
  });

  subscribe();
  return () => {
    if (status.state === "stopped") return;
    stopHearing?.();
    attempt++;
    if (retryTimer !== null) timers.clear(retryTimer);
    retryTimer = null;
    const stop = unsubscribe;
    unsubscribe = null;
    report({ state: "stopped", failures: status.failures, error: status.error });
    stop?.();
  };
}

/** True when the database turned the subscription down for want of permission. */
export function isPermissionDenied(error: Error | null): boolean {
  return error !== null && /permission[_ ]denied/i.test(`${(error as { code?: unknown }).code ?? ""} ${error.message}`);
}

/** Failures in a row after which a watcher "keeps failing" and the view says so; one refusal alone stays quiet. */
export const FAILING_AFTER = 2;

export function keepsFailing(status: WatcherStatus): boolean {
  return status.state !== "stopped" && status.failures >= FAILING_AFTER;
}

/**
 * Refusals in a row after which the student's access is asked for again: at once, so access that
 * has really gone sends the student to the lobby with a word of why before the view would speak of
 * an unreachable class. A roster entry being rewritten refuses a listen for a moment; the access
 * record then still opens the course, and the watcher goes on trying.
 */
export const ACCESS_RECHECK_AFTER = 1;

export function recheckAccessNow(status: WatcherStatus): boolean {
  return status.state === "waiting" && status.failures >= ACCESS_RECHECK_AFTER && isPermissionDenied(status.error);
}

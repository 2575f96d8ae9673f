// The page's connection to the cloud as signals: whether the Realtime Database is connected now,
// whether the connection has been lost long enough to say so, and a way to hear when it comes back
// (failed reads and waiting watchers try again then). What the library reports (`.info/connected`)
// is checked by the liveness rule (liveness.ts): while a view that needs the cloud is open, a quiet
// connection is asked whether it is alive, a dead one is reported at once and replaced, and while
// disconnected the library is asked to connect at a steady pace.
import { createSignal, type Accessor } from "solid-js";
import { createLossIndicator } from "./connection-indicator";
import { initialLiveness, livenessStep, type LivenessEvent } from "./liveness";
import type { Timers } from "./watcher";

export interface ConnectionStore {
  /** Connected now; false until the first connection is made. */
  connected: Accessor<boolean>;
  /** The connection has been lost for longer than a short blip, or is known to be dead. */
  lost: Accessor<boolean>;
  /**
   * Calls `run` each time the connection is made (again); returns a function that stops this.
   * While anything listens, a view needs the cloud, and the connection is watched for silent loss.
   */
  onConnected(run: () => void): () => void;
  /** Something arrived from the database (a value): the connection is alive. */
  heard(): void;
}

/** The database connection as the store drives it. */
export interface DatabaseLink {
  /** Delivers whether the library is connected, now and at every change. */
  follow(deliver: (connected: boolean) => void): void;
  /** One small round trip; settles when the database has answered, either way. */
  probe(): Promise<unknown>;
  /** Drops the connection or the attempt under way, and connects now. */
  reconnect(): void;
  /** Connects now, unless an attempt is under way. */
  retry(): void;
}

/**
 * The link is followed from the first view that asks, not when the store is made: a page that
 * shows no such view (the sign-in screen) never connects.
 */
export function createConnectionStore(link: DatabaseLink, timers: Timers, clock: () => number = Date.now): ConnectionStore {
  const [connected, setConnected] = createSignal(false);
  const [lost, setLost] = createSignal(false);
  const listeners = new Set<() => void>();
  const indicator = createLossIndicator(setLost, timers);
  let liveness = initialLiveness(clock());
  let wake: unknown = null;
  let following = false;

  const cancelWake = () => {
    if (wake !== null) timers.clear(wake);
    wake = null;
  };

  function apply(event: LivenessEvent): void {
    const next = livenessStep(liveness, event, clock());
    liveness = next.state;
    for (const action of next.actions) {
      if (action === "probe") link.probe().then(answered, answered);
      else if (action === "lost") {
        setConnected(false);
        indicator.showNow();
      } else if (action === "reconnect") link.reconnect();
      else link.retry();
    }
    cancelWake();
    // Nothing is asked of the cloud while no view needs it.
    if (listeners.size > 0) wake = timers.set(() => apply({ kind: "tick" }), Math.max(next.wakeAt - clock(), 0));
  }
  const answered = () => apply({ kind: "heard" });

  const start = () => {
    if (following) return;
    following = true;
    indicator.report(false);
    link.follow((now) => {
      const was = connected();
      setConnected(now);
      indicator.report(now);
      apply({ kind: "library", connected: now });
      if (now && !was) for (const run of [...listeners]) run();
    });
  };

  return {
    connected: () => {
      start();
      return connected();
    },
    lost: () => {
      start();
      return lost();
    },
    onConnected(run) {
      start();
      listeners.add(run);
      if (listeners.size === 1) apply({ kind: "tick" });
      return () => {
        listeners.delete(run);
        if (listeners.size === 0) cancelWake();
      };
    },
    heard: () => apply({ kind: "heard" }),
  };
}

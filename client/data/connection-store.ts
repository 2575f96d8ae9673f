// The page's connection to the cloud as the Realtime Database itself sees it (`.info/connected`),
// as signals: whether it is connected now, whether it has been lost long enough to say so, and a
// way to hear when it comes back (failed reads are tried again then).
import { createSignal, type Accessor } from "solid-js";
import { createLossIndicator } from "./connection-indicator";
import type { Timers } from "./watcher";

export interface ConnectionStore {
  /** Connected now; false until the first connection is made. */
  connected: Accessor<boolean>;
  /** The connection has been lost for longer than a short blip. */
  lost: Accessor<boolean>;
  /** Calls `run` each time the connection is made (again); returns a function that stops this. */
  onConnected(run: () => void): () => void;
}

/**
 * `follow` delivers the connection state now and at every change. It is started by the first
 * view that asks, not when the store is made: a page that shows no such view (the sign-in screen)
 * never connects.
 */
export function createConnectionStore(follow: (deliver: (connected: boolean) => void) => void, timers: Timers): ConnectionStore {
  const [connected, setConnected] = createSignal(false);
  const [lost, setLost] = createSignal(false);
  const listeners = new Set<() => void>();
  const indicator = createLossIndicator(setLost, timers);
  let following = false;
  const start = () => {
    if (following) return;
    following = true;
    indicator.report(false);
    follow((now) => {
      const was = connected();
      setConnected(now);
      indicator.report(now);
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
      return () => listeners.delete(run);
    },
  };
}

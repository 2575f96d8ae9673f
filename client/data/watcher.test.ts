import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { isPermissionDenied, keepsFailing, recheckAccessNow, watch, type WatcherStatus } from "./watcher";

/** A database stand-in: every subscription the watcher makes, which the test drives by hand. */
function fakeDatabase() {
  const subscriptions: { deliver: (v: string) => void; cancel: (e: Error) => void; stopped: boolean }[] = [];
  return {
    subscriptions,
    subscribe(deliver: (v: string) => void, cancel: (e: Error) => void) {
      const s = { deliver, cancel, stopped: false };
      subscriptions.push(s);
      return () => {
        s.stopped = true;
      };
    },
    latest() {
      return subscriptions[subscriptions.length - 1];
    },
  };
}

function start(random = 0.5) {
  const db = fakeDatabase();
  const values: string[] = [];
  const statuses: WatcherStatus[] = [];
  const stop = watch<string>({ subscribe: db.subscribe, deliver: (v) => values.push(v), onStatus: (s) => statuses.push(s), random: () => random });
  const states = () => statuses.map((s) => `${s.state}/${s.failures}`);
  return { db, values, statuses, states, stop };
}

const refused = () => Object.assign(new Error("permission_denied at /sessions/c1: Client doesn't have permission"), { code: "PERMISSION_DENIED" });

describe("watcher", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it("delivers values of its one subscription and reports nothing while healthy", () => {
    const w = start();
    w.db.latest().deliver("a");
    w.db.latest().deliver("b");
    expect(w.values).toEqual(["a", "b"]);
    expect(w.db.subscriptions).toHaveLength(1);
    expect(w.statuses).toEqual([]);
  });

  it("cancelled → waiting → subscribed again on the schedule, healthy once a value arrives", () => {
    const w = start();
    w.db.latest().deliver("a");
    const error = refused();
    w.db.latest().cancel(error);
    expect(w.db.subscriptions[0].stopped).toBe(true);
    expect(w.statuses[0]).toEqual({ state: "waiting", failures: 1, error });

    vi.advanceTimersByTime(999);
    expect(w.db.subscriptions).toHaveLength(1);
    vi.advanceTimersByTime(1);
    expect(w.db.subscriptions).toHaveLength(2);
    expect(w.states()).toEqual(["waiting/1", "subscribed/1"]);

    // Refused again: the wait doubles.
    w.db.latest().cancel(refused());
    vi.advanceTimersByTime(1_999);
    expect(w.db.subscriptions).toHaveLength(2);
    vi.advanceTimersByTime(1);
    expect(w.db.subscriptions).toHaveLength(3);

    w.db.latest().deliver("c");
    expect(w.values).toEqual(["a", "c"]);
    expect(w.states()).toEqual(["waiting/1", "subscribed/1", "waiting/2", "subscribed/2", "subscribed/0"]);

    // After recovering, the next cancellation starts the schedule from the beginning.
    w.db.latest().cancel(refused());
    vi.advanceTimersByTime(1_000);
    expect(w.db.subscriptions).toHaveLength(4);
  });

  it("stopped while waiting: the retry never happens and nothing more is reported", () => {
    const w = start();
    w.db.latest().cancel(refused());
    w.stop();
    expect(w.states()).toEqual(["waiting/1", "stopped/1"]);
    vi.advanceTimersByTime(60_000);
    expect(w.db.subscriptions).toHaveLength(1);
    w.stop();
    expect(w.states()).toEqual(["waiting/1", "stopped/1"]);
  });

  it("stopped while subscribed: unsubscribes once, and late callbacks are ignored", () => {
    const w = start();
    const first = w.db.latest();
    w.stop();
    expect(first.stopped).toBe(true);
    first.deliver("late");
    first.cancel(refused());
    vi.advanceTimersByTime(60_000);
    expect(w.values).toEqual([]);
    expect(w.db.subscriptions).toHaveLength(1);
    expect(w.states()).toEqual(["stopped/0"]);
  });

  it("ignores what an earlier, cancelled subscription still sends", () => {
    const w = start();
    const first = w.db.latest();
    first.cancel(refused());
    first.cancel(refused());
    first.deliver("stale");
    vi.advanceTimersByTime(1_000);
    expect(w.values).toEqual([]);
    expect(w.db.subscriptions).toHaveLength(2);
    expect(w.states()).toEqual(["waiting/1", "subscribed/1"]);
  });

  it("the connection coming back: a waiting watcher subscribes at once and its back-off starts afresh", () => {
    const db = fakeDatabase();
    const reconnections = new Set<() => void>();
    const statuses: string[] = [];
    const stop = watch<string>({
      subscribe: db.subscribe,
      deliver: () => {},
      onStatus: (s) => statuses.push(`${s.state}/${s.failures}`),
      random: () => 0.5,
      reconnected: (run) => {
        reconnections.add(run);
        return () => reconnections.delete(run);
      },
    });
    const reconnect = () => [...reconnections].forEach((run) => run());
    // Three refusals: the next try would be 4 s away.
    for (const wait of [1_000, 2_000]) {
      db.latest().cancel(refused());
      vi.advanceTimersByTime(wait);
    }
    db.latest().cancel(refused());
    expect(db.subscriptions).toHaveLength(3);
    reconnect();
    expect(db.subscriptions).toHaveLength(4);
    // A watcher that is subscribed is left alone.
    reconnect();
    expect(db.subscriptions).toHaveLength(4);
    // The old timer is gone, and the next refusal waits the first step again.
    db.latest().cancel(refused());
    vi.advanceTimersByTime(1_000);
    expect(db.subscriptions).toHaveLength(5);
    expect(statuses.slice(-4)).toEqual(["waiting/3", "subscribed/0", "waiting/1", "subscribed/1"]);
    stop();
    expect(reconnections.size).toBe(0);
  });

  it("treats a subscribe that throws as a cancellation", () => {
    let calls = 0;
    const statuses: string[] = [];
    watch<string>({
      subscribe: () => {
        calls++;
        if (calls === 1) throw new Error("offline");
        return () => {};
      },
      deliver: () => {},
      onStatus: (s) => statuses.push(`${s.state}/${s.failures}`),
      random: () => 0.5,
    });
    vi.advanceTimersByTime(1_000);
    expect(calls).toBe(2);
    expect(statuses).toEqual(["waiting/1", "subscribed/1"]);
  });

  it.each([
    [refused(), true],
    [new Error("permission_denied at /x"), true],
    [new Error("Network error"), false],
    [null, false],
  ])("tells a refusal by the rules from other failures (%s)", (error, denied) => {
    expect(isPermissionDenied(error)).toBe(denied);
  });
});

describe("what a watcher's status means for the views", () => {
  const denied = refused();
  const network = new Error("Network error");
  it.each<[WatcherStatus, boolean, boolean]>([
    // status, keeps failing, recheck access
    [{ state: "subscribed", failures: 0, error: null }, false, false],
    [{ state: "waiting", failures: 1, error: denied }, false, true],
    [{ state: "subscribed", failures: 1, error: denied }, false, false],
    [{ state: "waiting", failures: 2, error: denied }, true, true],
    [{ state: "waiting", failures: 1, error: network }, false, false],
    [{ state: "subscribed", failures: 3, error: denied }, true, false],
    [{ state: "waiting", failures: 4, error: denied }, true, true],
    [{ state: "waiting", failures: 9, error: network }, true, false],
    [{ state: "subscribed", failures: 4, error: denied }, true, false],
    [{ state: "stopped", failures: 5, error: denied }, false, false],
  ])("%j: keeps failing %s, recheck access %s", (status, failing, recheck) => {
    expect(keepsFailing(status)).toBe(failing);
    expect(recheckAccessNow(status)).toBe(recheck);
  });
});

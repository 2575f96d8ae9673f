// @vitest-environment node
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { createConnectionStore, type DatabaseLink } from "./connection-store";
import { realTimers } from "./watcher";

/** A database link the test drives: the library's reports, and what the store asked of it. */
function fakeLink() {
  let deliver: (connected: boolean) => void = () => {};
  const asked: string[] = [];
  const probes: { answer: () => void }[] = [];
  const link: DatabaseLink = {
    follow: vi.fn((d: (connected: boolean) => void) => {
      deliver = d;
    }),
    probe: () => {
      asked.push("probe");
      return new Promise((resolve) => probes.push({ answer: () => resolve(null) }));
    },
    reconnect: () => void asked.push("reconnect"),
    retry: () => void asked.push("retry"),
  };
  return { link, asked, probes, report: (connected: boolean) => deliver(connected) };
}

describe("connection store", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it.each([
    ["connected", (store: ReturnType<typeof createConnectionStore>) => store.connected()],
    ["lost", (store: ReturnType<typeof createConnectionStore>) => store.lost()],
    ["onConnected", (store: ReturnType<typeof createConnectionStore>) => store.onConnected(() => {})],
  ])("starts following on the first %s, once", (_name, ask) => {
    const { link } = fakeLink();
    const store = createConnectionStore(link, realTimers);
    expect(link.follow).not.toHaveBeenCalled();
    ask(store);
    ask(store);
    store.lost();
    expect(link.follow).toHaveBeenCalledTimes(1);
  });

  it("says lost only after the delay without a connection, and runs listeners each time it connects", () => {
    const { link, report } = fakeLink();
    const store = createConnectionStore(link, realTimers);
    const reconnected = vi.fn();
    store.onConnected(reconnected);
    expect(store.lost()).toBe(false);
    vi.advanceTimersByTime(2_000);
    expect(store.lost()).toBe(true);
    report(true);
    expect([store.connected(), store.lost(), reconnected.mock.calls.length]).toEqual([true, false, 1]);
    report(true);
    report(false);
    report(true);
    expect(reconnected).toHaveBeenCalledTimes(2);
  });

  it("a silent connection is probed; a probe missed is shown at once and the library connects afresh", async () => {
    const { link, asked, probes, report } = fakeLink();
    const store = createConnectionStore(link, realTimers);
    const stop = store.onConnected(() => {});
    report(true);
    vi.advanceTimersByTime(6_000);
    store.heard();
    vi.advanceTimersByTime(9_900);
    expect(asked).toEqual([]);
    vi.advanceTimersByTime(100);
    expect(asked).toEqual(["probe"]);

    // Answered: healthy, and nothing more for another quiet time.
    probes[0].answer();
    await vi.advanceTimersByTimeAsync(9_000);
    expect([asked, store.lost()]).toEqual([["probe"], false]);

    // Not answered: lost at once, reconnected, then asked to try while the library cannot connect.
    await vi.advanceTimersByTimeAsync(1_000);
    vi.advanceTimersByTime(3_999);
    expect(store.lost()).toBe(false);
    vi.advanceTimersByTime(1);
    expect([asked, store.lost(), store.connected()]).toEqual([["probe", "probe", "reconnect"], true, false]);
    report(false);
    vi.advanceTimersByTime(3_000);
    expect(asked.at(-1)).toBe("retry");

    report(true);
    expect(store.lost()).toBe(false);
    stop();
  });

  it("asks nothing of the cloud while no view listens", () => {
    const quiet = fakeLink();
    const store = createConnectionStore(quiet.link, realTimers);
    const stop = store.onConnected(() => {});
    quiet.report(true);
    stop();
    vi.advanceTimersByTime(60_000);
    quiet.report(false);
    vi.advanceTimersByTime(60_000);
    expect(quiet.asked).toEqual([]);
    expect(store.lost()).toBe(true);
  });
});

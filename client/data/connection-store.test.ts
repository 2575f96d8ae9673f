import { describe, expect, it, vi } from "vitest";
import { createConnectionStore } from "./connection-store";
import type { Timers } from "./watcher";

const fakeTimers = (): Timers & { fire(): void } => {
  const pending = new Map<number, () => void>();
  let next = 0;
  return {
    set: (run: () => void) => {
      pending.set(++next, run);
      return next;
    },
    clear: (id: unknown) => void pending.delete(id as number),
    fire: () => {
      for (const [id, run] of [...pending]) {
        pending.delete(id);
        run();
      }
    },
  };
};

describe("connection store", () => {
  it.each([
    ["connected", (store: ReturnType<typeof createConnectionStore>) => store.connected()],
    ["lost", (store: ReturnType<typeof createConnectionStore>) => store.lost()],
    ["onConnected", (store: ReturnType<typeof createConnectionStore>) => store.onConnected(() => {})],
  ])("starts following on the first %s, once", (_name, ask) => {
    const follow = vi.fn();
    const store = createConnectionStore(follow, fakeTimers());
    expect(follow).not.toHaveBeenCalled();
    ask(store);
    ask(store);
    store.lost();
    expect(follow).toHaveBeenCalledTimes(1);
  });

  it("says lost only after the delay without a connection, and runs listeners each time it connects", () => {
    let deliver: (connected: boolean) => void = () => {};
    const timers = fakeTimers();
    const store = createConnectionStore((d) => (deliver = d), timers);
    const reconnected = vi.fn();
    store.onConnected(reconnected);
    expect(store.lost()).toBe(false);
    timers.fire();
    expect(store.lost()).toBe(true);
    deliver(true);
    expect([store.connected(), store.lost(), reconnected.mock.calls.length]).toEqual([true, false, 1]);
    deliver(true);
    deliver(false);
    deliver(true);
    expect(reconnected).toHaveBeenCalledTimes(2);
  });
});

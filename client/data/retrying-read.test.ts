import { createRoot } from "solid-js";
import { describe, expect, it } from "vitest";
import { createRetryingRead } from "./retrying-read";

/** Reads the test settles by hand, and a connection it can bring back. */
function setUp() {
  const pending: { resolve: (v: string) => void; reject: (e: unknown) => void }[] = [];
  const listeners = new Set<() => void>();
  const logged: unknown[] = [];
  let dispose = () => {};
  const read = createRoot((d) => {
    dispose = d;
    return createRetryingRead(
      () => new Promise<string>((resolve, reject) => pending.push({ resolve, reject })),
      (run) => {
        listeners.add(run);
        return () => listeners.delete(run);
      },
      (e) => logged.push(e),
    );
  });
  const settle = () => new Promise((r) => setTimeout(r, 0));
  const reconnect = () => [...listeners].forEach((run) => run());
  return { read, pending, listeners, logged, settle, reconnect, dispose: () => dispose() };
}

describe("retrying read", () => {
  it("loads once and ignores the connection coming back afterwards", async () => {
    const t = setUp();
    expect(t.read.current().state).toBe("loading");
    t.pending[0].resolve("courses");
    await t.settle();
    expect(t.read.value()).toBe("courses");
    t.reconnect();
    t.read.retry();
    expect(t.pending).toHaveLength(1);
  });

  it("a failed read is tried again when the connection comes back, and by hand", async () => {
    const t = setUp();
    t.pending[0].reject(new Error("offline"));
    await t.settle();
    expect(t.read.current()).toEqual({ state: "failed", error: new Error("offline") });
    expect(t.logged).toHaveLength(1);

    t.reconnect();
    expect(t.read.current().state).toBe("loading");
    expect(t.pending).toHaveLength(2);
    // A second reconnection or click while reading starts nothing more.
    t.reconnect();
    t.read.retry();
    expect(t.pending).toHaveLength(2);
    t.pending[1].reject(new Error("still offline"));
    await t.settle();

    t.read.retry();
    expect(t.pending).toHaveLength(3);
    t.pending[2].resolve("courses");
    await t.settle();
    expect(t.read.value()).toBe("courses");
  });

  it("stops listening when its owner goes, and a late answer changes nothing", async () => {
    const t = setUp();
    t.dispose();
    expect(t.listeners.size).toBe(0);
    t.pending[0].resolve("late");
    await t.settle();
    expect(t.read.current().state).toBe("loading");
  });
});

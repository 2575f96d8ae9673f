import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { withTimeout } from "./with-timeout";

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

/** Work that settles when the test says so. */
function work() {
  let resolve!: (value: string) => void;
  let reject!: (error: Error) => void;
  const promise = new Promise<string>((res, rej) => ((resolve = res), (reject = rej)));
  return { promise, resolve, reject };
}

const late = () => new Error("late");

describe("withTimeout", () => {
  it("passes on what the work gives in time, and leaves no timer behind", async () => {
    const answered = work();
    const value = withTimeout(answered.promise, 1_000, late);
    vi.advanceTimersByTime(999);
    answered.resolve("value");
    await expect(value).resolves.toBe("value");

    const refused = work();
    const error = withTimeout(refused.promise, 1_000, late);
    refused.reject(new Error("refused"));
    await expect(error).rejects.toThrow("refused");
    expect(vi.getTimerCount()).toBe(0);
  });

  it("rejects with the caller's error once the time is up, not before; a later answer changes nothing", async () => {
    const slow = work();
    let outcome: unknown = "pending";
    withTimeout(slow.promise, 1_000, late).then(
      (value) => (outcome = value),
      (error: unknown) => (outcome = error),
    );
    await vi.advanceTimersByTimeAsync(999);
    expect(outcome).toBe("pending");
    await vi.advanceTimersByTimeAsync(1);
    expect(outcome).toEqual(new Error("late"));
    slow.resolve("too late");
    await vi.runAllTimersAsync();
    expect(outcome).toEqual(new Error("late"));
  });
});

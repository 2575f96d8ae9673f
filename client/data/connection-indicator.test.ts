import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { createLossIndicator } from "./connection-indicator";
import { realTimers as timers } from "./watcher";

/** Feeds the indicator a timeline of [ms after the previous step, connected] and answers what it showed, with when. */
function run(steps: [number, boolean][], tail = 10_000): string[] {
  const shown: string[] = [];
  let now = 0;
  const indicator = createLossIndicator((lost) => shown.push(`${now}:${lost ? "lost" : "back"}`), timers);
  for (const [after, connected] of steps) {
    for (let i = 0; i < after; i += 100) {
      now += 100;
      vi.advanceTimersByTime(100);
    }
    indicator.report(connected);
  }
  for (let i = 0; i < tail; i += 100) {
    now += 100;
    vi.advanceTimersByTime(100);
  }
  return shown;
}

describe("connection loss indicator", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it.each<[string, [number, boolean][], string[]]>([
    ["a 1 s blip shows nothing", [[0, true], [1_000, false], [1_000, true]], []],
    ["a blip of just under 2 s shows nothing", [[0, false], [1_900, true]], []],
    ["staying connected shows nothing", [[0, true], [5_000, true]], []],
    ["lost for good shows after 2 s", [[0, true], [1_000, false]], ["3000:lost"]],
    ["starting without a connection shows after 2 s", [[0, false]], ["2000:lost"]],
    ["shown until the connection is back, then gone at once", [[0, false], [5_000, true]], ["2000:lost", "5000:back"]],
    ["repeated lost reports do not restart the wait", [[0, false], [1_000, false], [500, false]], ["2000:lost"]],
    ["two losses show twice", [[0, false], [3_000, true], [1_000, false], [3_000, true]], ["2000:lost", "3000:back", "6000:lost", "7000:back"]],
  ])("%s", (_name, steps, shown) => {
    expect(run(steps)).toEqual(shown);
  });

  it("shows nothing after it is disposed", () => {
    const shown: boolean[] = [];
    const indicator = createLossIndicator((lost) => shown.push(lost), timers);
    indicator.report(false);
    indicator.dispose();
    vi.advanceTimersByTime(10_000);
    indicator.report(false);
    vi.advanceTimersByTime(10_000);
    expect(shown).toEqual([]);
  });
});

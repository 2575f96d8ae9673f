import { describe, expect, it } from "vitest";
import { RETRY_MAX_MS, retryDelayMs } from "./retry-schedule";

describe("retry schedule", () => {
  it.each([
    // failures, random, wait
    [1, 0.5, 1_000],
    [2, 0.5, 2_000],
    [3, 0.5, 4_000],
    [4, 0.5, 8_000],
    [5, 0.5, 16_000],
    [6, 0.5, 30_000],
    [50, 0.5, 30_000],
    [1e9, 0.5, 30_000],
    [1, 0, 800],
    [1, 0.999999, 1_200],
    [3, 0, 3_200],
    [3, 0.999999, 4_800],
    [5, 0.999999, 19_200],
    [6, 0, 24_000],
    [6, 0.999999, 30_000],
    // Out-of-range inputs stay inside the band.
    [0, 0.5, 1_000],
    [-3, 0.5, 1_000],
    [2, -1, 1_600],
    [2, 7, 2_400],
  ])("after %d failures with jitter %d waits %d ms", (failures, random, wait) => {
    expect(retryDelayMs(failures, random)).toBe(wait);
  });

  it("never waits longer than the ceiling, whatever the count", () => {
    for (let failures = 1; failures < 40; failures++) expect(retryDelayMs(failures, 0.999999)).toBeLessThanOrEqual(RETRY_MAX_MS);
  });
});

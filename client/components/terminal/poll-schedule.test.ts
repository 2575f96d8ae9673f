import { describe, expect, it } from "vitest";
import { delayAfterRead, pollSoonerAfterInput, POLL_MAX_MS, POLL_MIN_MS, readsAhead, type ReadOutcome } from "./poll-schedule";

describe("poll schedule", () => {
  it("is quick at the start and its bounds are 33 and 400 ms", () => {
    expect([POLL_MIN_MS, POLL_MAX_MS]).toEqual([33, 400]);
  });

  // Each row: the reads' outcomes in order (a trailing "+typed" means keys were typed while that
  // read was outstanding) and the delays before each following read.
  const table: [string, string[], number[]][] = [
    ["an idle session doubles up to the ceiling", ["empty", "empty", "empty", "empty", "empty", "empty"], [66, 132, 264, 400, 400, 400]],
    ["output brings the delay back to the floor", ["empty", "empty", "empty", "output", "empty"], [66, 132, 264, 33, 66]],
    ["output keeps it at the floor", ["output", "output", "output"], [33, 33, 33]],
    ["a failure waits the longest", ["output", "failed", "failed", "output"], [33, 400, 400, 33]],
    ["a failure followed by quiet stays at the ceiling", ["failed", "empty"], [400, 400]],
    ["keys typed during an empty read keep it at the floor", ["empty", "empty", "empty+typed", "empty"], [66, 132, 33, 66]],
    ["a failure outweighs keys typed before it", ["empty+typed", "failed+typed"], [33, 400]],
  ];

  it.each(table)("%s", (_name, outcomes, delays) => {
    let delay = POLL_MIN_MS;
    const seen = outcomes.map((step) => {
      const [outcome, typed] = step.split("+");
      delay = delayAfterRead(delay, outcome as ReadOutcome, typed === "typed");
      return delay;
    });
    expect(seen).toEqual(delays);
  });

  it.each([
    [false, null, true],
    [false, 400, true],
    [false, 34, true],
    [false, 33, false],
    [false, 10, false],
    [true, 400, false],
    [true, null, false],
  ])("input while reading=%s with the next read due in %s ms brings it forward: %s", (reading, dueIn, expected) => {
    expect(pollSoonerAfterInput(reading, dueIn)).toBe(expected);
  });

  it.each([
    [0, false],
    [5_000, false],
    [64 * 1024 - 1, false],
    [64 * 1024, true],
    [1024 * 1024, true],
  ])("a read of %i characters is followed at once by the next: %s", (chars, expected) => {
    expect(readsAhead(chars)).toBe(expected);
  });
});

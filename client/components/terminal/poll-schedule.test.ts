import { describe, expect, it } from "vitest";
import { delayAfterRead, ECHO_READ_MS, mayInterrupt, pollSoonerAfterInput, POLL_MAX_MS, POLL_MIN_MS, readsAhead, type ReadOutcome } from "./poll-schedule";

describe("poll schedule", () => {
  it("is quick at the start, its bounds are 33 and 400 ms, and input is followed by a read after 4 ms", () => {
    expect([POLL_MIN_MS, POLL_MAX_MS, ECHO_READ_MS]).toEqual([33, 400, 4]);
  });

  // Each row: the reads' outcomes in order ("+typed": keys were typed while that read was
  // outstanding; "+recent": it ended within POLL_MIN_MS of typed input) and the delays before
  // each following read.
  const table: [string, string[], number[]][] = [
    ["an idle session doubles up to the ceiling", ["empty", "empty", "empty", "empty", "empty", "empty"], [66, 132, 264, 400, 400, 400]],
    ["output brings the delay back to the floor", ["empty", "empty", "empty", "output", "empty"], [66, 132, 264, 33, 66]],
    ["output keeps it at the floor", ["output", "output", "output"], [33, 33, 33]],
    ["a failure waits the longest", ["output", "failed", "failed", "output"], [33, 400, 400, 33]],
    ["a failure followed by quiet stays at the ceiling", ["failed", "empty"], [400, 400]],
    ["keys typed during a read bring the next to the echo delay", ["empty", "empty", "empty+typed", "empty"], [66, 132, 4, 8]],
    ["keys typed during a read with output too", ["output+typed", "output"], [4, 33]],
    ["output soon after input keeps reading quickly, the echo may follow it", ["output+recent", "output+recent", "output", "empty"], [4, 4, 33, 66]],
    ["empty reads soon after input double from the echo delay", ["output+recent", "empty+recent", "empty+recent"], [4, 8, 16]],
    ["a failure outweighs keys typed before it", ["empty+typed", "failed+typed"], [4, 400]],
  ];

  it.each(table)("%s", (_name, outcomes, delays) => {
    let delay = POLL_MIN_MS;
    const seen = outcomes.map((step) => {
      const [outcome, ...marks] = step.split("+");
      delay = delayAfterRead(delay, outcome as ReadOutcome, marks.includes("typed"), marks.includes("recent"));
      return delay;
    });
    expect(seen).toEqual(delays);
  });

  it.each([
    [false, null, true],
    [false, 400, true],
    [false, 33, true],
    [false, 5, true],
    [false, 4, false],
    [false, 1, false],
    [true, 400, false],
    [true, null, false],
  ])("input while reading=%s with the next read due in %s ms brings it forward: %s", (reading, dueIn, expected) => {
    expect(pollSoonerAfterInput(reading, dueIn)).toBe(expected);
  });

  it.each([
    [0, false],
    [5_000, false],
    [32 * 1024 - 1, false],
    [32 * 1024, true],
    [1024 * 1024, true],
  ])("a read of %i characters is followed at once by the next: %s", (chars, expected) => {
    expect(readsAhead(chars)).toBe(expected);
  });

  it.each([
    ["\x03", true],
    ["ls\x1c", true],
    ["\x1a", true],
    ["plain keys", false],
    ["\x1b[A", false],
  ])("input %j may interrupt: %s", (data, expected) => {
    expect(mayInterrupt(data)).toBe(expected);
  });
});

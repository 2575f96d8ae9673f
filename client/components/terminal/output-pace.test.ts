import { describe, expect, it } from "vitest";
import { FIRST_SLICE_UNITS, HOLD_MS, LINE_UNITS, OutputPace, PAGE_MAX_CHARS, SLICE_MS, sliceEnd, workUnits } from "./output-pace";

describe("output pace", () => {
  it.each([
    ["no text", "", 0, 0, 0],
    ["characters only", "abcdef", 0, 6, 6],
    ["a line feed weighs more", "y\r\ny\r\n", 0, 6, 6 + 2 * 48],
    ["from the middle", "ab\ncd\nef", 3, 8, 5 + 48],
    ["a line feed just outside is not counted", "ab\ncd", 0, 2, 2],
  ])("work of %s", (_name, text, from, to, units) => {
    expect(workUnits(text, from, to)).toBe(units);
  });

  // Each row: the text, where the slice starts, its budget in units, and where it ends.
  it.each([
    ["a long line is cut at the budget", "a".repeat(100), 0, 40, 40],
    ["the rest of the text when it holds less", "a".repeat(100), 90, 40, 100],
    ["a line feed counts its weight (3 lines of 'y')", "y\r\n".repeat(10), 0, 3 * (3 + 48), 9],
    ["the line feed that overdraws the budget still goes in", "y\r\n".repeat(10), 0, 10, 3],
    ["never empty", "abc", 1, 0, 2],
    ["never between the halves of a surrogate pair", "ab😀cd", 0, 3, 4],
  ])("%s", (_name, text, from, units, end) => {
    expect(sliceEnd(text, from, units)).toBe(end);
  });

  it("slices all of a text in order, each within one line feed of its budget", () => {
    const text = "\x1b[32mlisting\x1b[0m\r\n".repeat(500) + "y\r\n".repeat(3000) + "z".repeat(20000);
    const budget = 4000;
    const slices: string[] = [];
    for (let from = 0; from < text.length; ) {
      const end = sliceEnd(text, from, budget);
      slices.push(text.slice(from, end));
      from = end;
    }
    expect(slices.join("")).toBe(text);
    for (const slice of slices.slice(0, -1)) expect(workUnits(slice)).toBeGreaterThanOrEqual(budget);
    for (const slice of slices) expect(workUnits(slice)).toBeLessThan(budget + 1 + LINE_UNITS);
  });

  // Each row: slices measured in order ("U@T": U units took T ms) and the budgets after each.
  const budgets: [string, string[], number[]][] = [
    ["a quick widget doubles the slice each time", ["32768@2", "65536@4", "131072@8"], [65_536, 131_072, 262_144]],
    ["the pace sets the slice: 32 Ki units in twice the slice's time", [`32768@${2 * SLICE_MS}`], [16_384]],
    ["a slow slice brings the next down at once", ["32768@5", "65536@600"], [65_536, 4_096]],
    ["and the slowest of the last four keeps it down", [`32768@${SLICE_MS}`, "65536@5", "65536@5", "65536@5", "65536@5"], [32_768, 32_768, 32_768, 32_768, 65_536]],
    ["never below the least slice", ["32768@10000"], [4_096]],
    ["a short write (the output ran short) sets nothing", ["100@0", "2000@1"], [32_768, 32_768]],
    ["unless it was slow", ["2000@100"], [4_096]],
    ["a measure of 0 ms counts as the clock's tick", ["32768@0"], [65_536]],
    ["never above the most", Array.from({ length: 12 }, () => "4194304@10"), [65_536, 131_072, 262_144, 524_288, 1_048_576, 2_097_152, 4_194_304, 4_194_304, 4_194_304, 4_194_304, 4_194_304, 4_194_304]],
  ];

  it.each(budgets)("%s", (_name, slices, expected) => {
    const pace = new OutputPace();
    expect(pace.sliceUnits()).toBe(FIRST_SLICE_UNITS);
    const seen = slices.map((slice) => {
      const [units, ms] = slice.split("@").map(Number);
      pace.measured(units, ms);
      return pace.sliceUnits();
    });
    expect(seen).toEqual(expected);
  });

  // Each row: what the page holds (units, characters, texts) and whether another read may go out,
  // before and after the widget showed a pace of 1,000 units a millisecond.
  it.each([
    ["nothing held", [0, 0, 0], true, true],
    ["one text held", [50_000, 50_000, 1], true, true],
    ["two texts held", [50_000, 50_000, 2], false, true],
    ["just under the work it may hold", [HOLD_MS * 1_000 - 1_000, 1_000, 3], false, true],
    ["the work it may hold", [HOLD_MS * 1_000, 1_000, 1], true, false],
    ["4 MiB of characters, however quick", [1_000, PAGE_MAX_CHARS, 1], false, false],
  ] as const)("%s: reads before the pace is known %s, after %s", (_name, [units, chars, texts], before, after) => {
    const pace = new OutputPace();
    expect(pace.mayRead(units, chars, texts)).toBe(before);
    pace.measured(SLICE_MS * 1_000, SLICE_MS);
    expect(pace.mayRead(units, chars, texts)).toBe(after);
  });
});

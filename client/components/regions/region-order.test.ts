import { describe, expect, it } from "vitest";
import { nextRegionIndex, regionRank } from "./region-order";

describe("region order", () => {
  it("visits header, lesson, terminal, chat, then anything unknown", () => {
    expect(["chat", "bogus", "terminal", "header", "lesson", null].map(regionRank)).toEqual([3, 4, 2, 0, 1, 4]);
  });

  // Each row: how many regions, the one with the focus (-1: none), the direction, where the focus goes.
  const table: [string, number, number, 1 | -1, number][] = [
    ["forwards from the first", 4, 0, 1, 1],
    ["forwards from the last wraps to the first", 4, 3, 1, 0],
    ["backwards from the first wraps to the last", 4, 0, -1, 3],
    ["backwards from the third", 4, 2, -1, 1],
    ["forwards with the focus in no region: the first", 4, -1, 1, 0],
    ["backwards with the focus in no region: the last", 4, -1, -1, 3],
    ["a single region stays", 1, 0, 1, 0],
    ["no regions: nowhere", 0, -1, 1, -1],
  ];
  it.each(table)("%s", (_name, count, current, direction, next) => {
    expect(nextRegionIndex(count, current, direction)).toBe(next);
  });
});

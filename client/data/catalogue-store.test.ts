import { describe, expect, it } from "vitest";
import { sortTimeline, teachingOrder } from "./catalogue-store";
import type { Lesson, TimelineEntry } from "./records";

const lesson = (id: string, title = id): Lesson => ({ id, title, steps: [] });
const titles = (lessons: Lesson[]) => lessons.map((l) => l.title);

describe("teachingOrder", () => {
  it.each([
    { name: "listed first, the rest after", order: ["c", "a"], ids: ["a", "b", "c"], expected: ["c", "a", "b"] },
    { name: "duplicates and unknown ids", order: ["b", "a", "b", "x"], ids: ["a", "b", "c"], expected: ["b", "a", "c"] },
    { name: "no order", order: [], ids: ["a", "b", "c"], expected: ["a", "b", "c"] },
    { name: "no lessons", order: ["a"], ids: [], expected: [] },
  ])("$name", ({ order, ids, expected }) => {
    expect(titles(teachingOrder(order, ids.map((id) => lesson(id))))).toEqual(expected);
  });

  it("two lessons sharing a stored id both keep their place", () => {
    const lessons = [lesson("a", "A"), lesson("b", "B1"), lesson("b", "B2"), lesson("c", "C")];
    expect(titles(teachingOrder(["b", "c"], lessons))).toEqual(["B1", "B2", "C", "A"]);
    expect(titles(teachingOrder([], lessons))).toEqual(["A", "B1", "B2", "C"]);
  });
});

it("sortTimeline is stable and leaves its input alone", () => {
  const entries = [5, 0, 5, -1, 2.5].map((offset_seconds, i): TimelineEntry => ({ action: `e${i}`, offset_seconds }));
  expect(sortTimeline(entries).map((e) => e.action)).toEqual(["e3", "e1", "e4", "e0", "e2"]);
  expect(entries.map((e) => e.action)).toEqual(["e0", "e1", "e2", "e3", "e4"]);
});

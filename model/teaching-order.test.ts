import { describe, expect, it } from "vitest";
import type { Lesson } from "./records";
import { teachingOrder } from "./teaching-order";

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

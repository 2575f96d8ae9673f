// @vitest-environment node
import { describe, expect, it } from "vitest";
import { arrivalLine } from "./arrival";

const CATALOGUE = [{ id: "py", title: "Python Foundations" }];

describe("the lobby's line for a student sent back from a course", () => {
  it.each<[string, unknown, typeof CATALOGUE | undefined, string | null]>([
    ["access ended, the course known", { accessEnded: "py" }, CATALOGUE, "Your access to this course has ended: Python Foundations."],
    ["access ended, the catalogue not loaded", { accessEnded: "py" }, undefined, "Your access to this course has ended."],
    ["access ended, a course not in the catalogue", { accessEnded: "gone" }, CATALOGUE, "Your access to this course has ended."],
    ["an ordinary arrival", undefined, CATALOGUE, null],
    ["a history state of another shape", { accessEnded: 7 }, CATALOGUE, null],
    ["a history state that is not an object", "py", CATALOGUE, null],
  ])("%s", (_case, arrival, catalogue, line) => {
    expect(arrivalLine(arrival, catalogue)).toBe(line);
  });
});

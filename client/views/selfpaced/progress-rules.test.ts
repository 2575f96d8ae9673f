import { describe, expect, it } from "vitest";
import type { CourseProgress, Lesson } from "../../../model/records";
import {
  completedKeys,
  completedLessons,
  coursePercent,
  lessonNeedsCompleting,
  lessonPercent,
  withLessonCompleted,
  withStepCompleted,
} from "./progress-rules";

const lesson = (id: string, ...stepIds: string[]): Lesson => ({
  id,
  title: id,
  steps: stepIds.map((step_id) => ({ step_id, type: "watch", instructions: "" })),
});
const empty = (): CourseProgress => ({ enrolled_at: null, last_accessed: null, completed_lessons: [], step_completions: {} });

/** What the player does after a saved step write: the step, then the lesson when that completes it. */
function completeStep(progress: CourseProgress, of: Lesson, stepId: string): { progress: CourseProgress; lessonWritten: boolean } {
  const withStep = withStepCompleted(progress, `${of.id}:${stepId}`, null);
  const lessonWritten = lessonNeedsCompleting(withStep, of);
  return { progress: lessonWritten ? withLessonCompleted(withStep, of.id) : withStep, lessonWritten };
}

describe("completing steps", () => {
  const three = lesson("html", "a", "b", "c");
  const course = [three, lesson("css", "x"), lesson("js", "y"), lesson("dom", "z")];

  it("every step of a lesson in turn: 33, 67, 100 %, and the lesson is added once, with the last", () => {
    let progress = empty();
    const seen = [];
    for (const stepId of ["a", "b", "c", "c"]) {
      const result = completeStep(progress, three, stepId);
      progress = result.progress;
      seen.push({
        lesson: lessonPercent(three, completedKeys(progress)),
        course: coursePercent(completedLessons(progress), course.length),
        lessonWritten: result.lessonWritten,
      });
    }
    expect(seen).toEqual([
      { lesson: 33, course: 0, lessonWritten: false },
      { lesson: 67, course: 0, lessonWritten: false },
      { lesson: 100, course: 25, lessonWritten: true },
      // Marking the last step again writes only the step.
      { lesson: 100, course: 25, lessonWritten: false },
    ]);
    expect(progress.completed_lessons).toEqual(["html"]);
    expect(Object.keys(progress.step_completions)).toEqual(["html:a", "html:b", "html:c"]);
  });

  it.each([
    { case: "a single-step lesson completes with its first step", of: lesson("one", "s"), before: empty(), step: "s", written: true, lessons: ["one"] },
    {
      case: "the last open step of a lesson already listed writes only the step",
      of: three,
      before: { ...empty(), completed_lessons: ["html"], step_completions: { "html:a": { completed_at: null, notes: null } } },
      step: "b",
      written: false,
      lessons: ["html"],
    },
    {
      case: "steps completed out of order: the one still missing completes the lesson",
      of: three,
      before: withStepCompleted(withStepCompleted(empty(), "html:c", null), "html:a", null),
      step: "b",
      written: true,
      lessons: ["html"],
    },
    {
      case: "the same step id in another lesson does not count",
      of: three,
      before: withStepCompleted(withStepCompleted(empty(), "css:a", null), "css:b", null),
      step: "c",
      written: false,
      lessons: [],
    },
  ])("$case", ({ of, before, step, written, lessons }) => {
    const result = completeStep(before, of, step);
    expect(result.lessonWritten).toBe(written);
    expect(result.progress.completed_lessons).toEqual(lessons);
  });

  it("leaves the record it was given untouched", () => {
    const before = empty();
    completeStep(before, lesson("one", "s"), "s");
    expect(before).toEqual(empty());
  });
});

describe("percentages", () => {
  it.each([
    { case: "no lesson", of: null, keys: ["l:a"], expected: 0 },
    { case: "a lesson without steps", of: lesson("l"), keys: ["l:a"], expected: 0 },
    { case: "one of three", of: lesson("l", "a", "b", "c"), keys: ["l:a"], expected: 33 },
    { case: "two of three", of: lesson("l", "a", "b", "c"), keys: ["l:c", "l:a"], expected: 67 },
    { case: "a key of a step no longer in the lesson", of: lesson("l", "a", "b"), keys: ["l:gone", "l:a"], expected: 50 },
    { case: "one of six", of: lesson("l", "a", "b", "c", "d", "e", "f"), keys: ["l:a"], expected: 17 },
  ])("lesson percent, $case: $expected", ({ of, keys, expected }) => {
    expect(lessonPercent(of, keys)).toBe(expected);
  });

  it.each([
    { case: "no lessons", completed: ["a"], lessons: 0, expected: 0 },
    { case: "none completed", completed: [], lessons: 3, expected: 0 },
    { case: "one of three", completed: ["a"], lessons: 3, expected: 33 },
    { case: "all", completed: ["a", "b"], lessons: 2, expected: 100 },
    { case: "ids of lessons since removed still count", completed: ["a", "gone"], lessons: 3, expected: 67 },
    { case: "ids of removed lessons can pass 100", completed: ["a", "b", "gone"], lessons: 2, expected: 150 },
  ])("course percent, $case: $expected", ({ completed, lessons, expected }) => {
    expect(coursePercent(completed, lessons)).toBe(expected);
  });

  it("no progress means nothing completed", () => {
    expect(completedKeys(null)).toEqual([]);
    expect(completedLessons(undefined)).toEqual([]);
  });
});

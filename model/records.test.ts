import { Timestamp } from "firebase/firestore/lite";
import { describe, expect, it } from "vitest";
import {
  readBroadcastAction,
  readCourse,
  readCourseProgress,
  readLesson,
  readNumber,
  readStep,
  readStepVideo,
  readText,
  readTimelineEntry,
  stepKey,
} from "./records";

describe("course", () => {
  it.each([
    { name: "every field", data: { title: "T", description: "D", mode: "hybrid", status: "published", lesson_order: ["b", "a"] }, course: { id: "c1", title: "T", description: "D", mode: "hybrid", status: "published", lesson_order: ["b", "a"] } },
    { name: "no fields: mode live, no lesson order", data: {}, course: { id: "c1", mode: "live", lesson_order: [] } },
    { name: "a stored id wins over the document id", data: { id: "stored", title: "T" }, course: { id: "stored", title: "T", mode: "live", lesson_order: [] } },
    { name: "a stored id of the wrong type does not", data: { id: { x: 1 } }, course: { id: "c1", mode: "live", lesson_order: [] } },
    { name: "a lesson order that is not a list", data: { lesson_order: "b,a" }, course: { id: "c1", mode: "live", lesson_order: [] } },
    { name: "lesson order elements that are not texts", data: { lesson_order: ["b", 3, null, { id: "a" }, "a"] }, course: { id: "c1", mode: "live", lesson_order: ["b", "3", "a"] } },
    { name: "texts of the wrong type; a number title kept as text", data: { title: 101, description: ["x"], mode: null, status: true }, course: { id: "c1", title: "101", mode: "live", lesson_order: [] } },
    { name: "unknown fields ignored", data: { price: 3 }, course: { id: "c1", mode: "live", lesson_order: [] } },
    { name: "data that is not a record", data: "oops", course: { id: "c1", mode: "live", lesson_order: [] } },
  ])("$name", ({ data, course }) => {
    expect(readCourse("c1", data)).toStrictEqual(course);
  });
});

describe("lesson and step", () => {
  it("reads steps in place with their defaults", () => {
    const lesson = readLesson("l1", {
      title: "Variables",
      steps: [
        { step_id: "s1", type: "watch", title: "Look", instructions: "# Hi", starter_code: "x = 1", video: { url: "dQw4w9WgXcQ", placement: "full", poster_url: "p.png" } },
        { step_id: "s2" },
        "not a step",
        { step_id: 7, type: 3, instructions: null, video: { url: "   " } },
      ],
    });
    expect(lesson).toStrictEqual({
      id: "l1",
      title: "Variables",
      steps: [
        { step_id: "s1", type: "watch", title: "Look", instructions: "# Hi", starter_code: "x = 1", video: { url: "dQw4w9WgXcQ", placement: "full", poster_url: "p.png" } },
        { step_id: "s2", type: "", instructions: "" },
        { step_id: "", type: "", instructions: "" },
        { step_id: "7", type: "3", instructions: "" },
      ],
    });
  });

  it.each([
    { name: "no steps", data: { title: "T" }, steps: [] },
    { name: "steps that are a map, not a list", data: { steps: { 0: { step_id: "s1" } } }, steps: [] },
    { name: "steps that are a text", data: { steps: "s1,s2" }, steps: [] },
  ])("$name reads as no steps", ({ data, steps }) => {
    expect(readLesson("l1", data).steps).toEqual(steps);
  });

  it("a stored lesson id wins", () => expect(readLesson("l1", { id: "other" }).id).toBe("other"));

  it.each([
    [{ url: "abc" }, { url: "abc", placement: "overlay" }],
    [{ url: "abc", placement: "full" }, { url: "abc", placement: "full" }],
    [{ url: "abc", placement: "side", poster_url: 4 }, { url: "abc", placement: "side", poster_url: "4" }],
    [{ url: "" }, undefined],
    [{ url: " \t" }, undefined],
    [{ placement: "full" }, undefined],
    [{ url: ["abc"] }, undefined],
    ["abc", undefined],
    [null, undefined],
  ])("step video %j", (value, video) => {
    expect(readStepVideo(value)).toStrictEqual(video);
    expect(readStep({ step_id: "s", video: value }).video).toStrictEqual(video);
  });
});

describe("broadcast action and timeline entry", () => {
  it("keeps the known fields, reads wrong types as absent", () => {
    expect(
      readBroadcastAction({ action: "step_video", url: "u", placement: "full", title: null, cursor: "c.0.0.1", extra: 1, slide: "x" }),
    ).toStrictEqual({ action: "step_video", url: "u", placement: "full", cursor: "c.0.0.1" });
    expect(readBroadcastAction({ cursor: "c.1.0.0" })).toStrictEqual({ action: "", cursor: "c.1.0.0" });
    expect(readBroadcastAction(null)).toBeNull();
    expect(readBroadcastAction([{ action: "layout" }])).toBeNull();
  });

  it.each([
    [{ offset_seconds: 5, action: "slide", slide: 2, step_id: "s2" }, { offset_seconds: 5, action: "slide", slide: 2, step_id: "s2" }],
    [{ offset_seconds: 2.5, action: "navigate_lesson", lessonId: "l2" }, { offset_seconds: 2.5, action: "navigate_lesson", lessonId: "l2" }],
    [{ offset_seconds: "12", action: "layout", mode: "focus_terminal" }, { offset_seconds: 12, action: "layout", mode: "focus_terminal" }],
    [{ offset_seconds: "soon", action: "pause" }, { offset_seconds: 0, action: "pause" }],
    [{ action: "pause" }, { offset_seconds: 0, action: "pause" }],
    ["junk", { offset_seconds: 0, action: "" }],
  ])("timeline entry %j", (value, entry) => {
    expect(readTimelineEntry(value)).toStrictEqual(entry);
  });
});

describe("progress", () => {
  const t1 = Timestamp.fromMillis(1_700_000_000_000);
  const t2 = Timestamp.fromMillis(1_700_000_100_000);

  it("reads a well-formed document as it is", () => {
    const data = {
      enrolled_at: t1,
      last_accessed: t2,
      completed_lessons: ["l1"],
      step_completions: { "l1:s1": { completed_at: t2, notes: null } },
    };
    expect(readCourseProgress(data)).toStrictEqual(data);
  });

  it("reads malformed fields defensively; a key present still marks its step complete", () => {
    expect(
      readCourseProgress({
        enrolled_at: "yesterday",
        completed_lessons: ["l1", true, "l1", "l2", 7],
        step_completions: { "l1:s1": true, "l1:s2": { completed_at: 5, notes: "n" } },
      }),
    ).toStrictEqual({
      enrolled_at: null,
      last_accessed: null,
      completed_lessons: ["l1", "l2", "7"],
      step_completions: { "l1:s1": { completed_at: null, notes: null }, "l1:s2": { completed_at: null, notes: "n" } },
    });
    expect(readCourseProgress({ completed_lessons: "l1", step_completions: ["l1:s1"] })).toStrictEqual({
      enrolled_at: null,
      last_accessed: null,
      completed_lessons: [],
      step_completions: {},
    });
  });

  it("keys a step by lesson id, ':' and step id", () => expect(stepKey("l1", "s2")).toBe("l1:s2"));
});

describe("field readers", () => {
  it.each([
    ["a", "a"],
    ["", ""],
    [3, "3"],
    [1.5, "1.5"],
    [Number.NaN, undefined],
    [true, undefined],
    [null, undefined],
    [{}, undefined],
  ])("readText(%j)", (value, text) => expect(readText(value)).toBe(text));

  it.each([
    [3, 3],
    [-2.5, -2.5],
    ["12", 12],
    [" 0.5 ", 0.5],
    ["-3", -3],
    ["", undefined],
    ["1e3", undefined],
    ["12px", undefined],
    [Number.POSITIVE_INFINITY, undefined],
    [null, undefined],
    [[1], undefined],
  ])("readNumber(%j)", (value, number) => expect(readNumber(value)).toBe(number));
});

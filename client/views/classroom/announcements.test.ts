import { describe, expect, it } from "vitest";
import { classAnnouncements, type ClassMoment } from "./announcements";

const LIVE: ClassMoment = { known: true, live: true, liveLesson: 0, liveStep: 1, reviewing: false };
const ENDED: ClassMoment = { ...LIVE, live: false };
const UNKNOWN: ClassMoment = { known: false, live: false, liveLesson: 0, liveStep: 0, reviewing: false };

describe("what the classroom announces", () => {
  it.each([
    { name: "the first summary, live", before: UNKNOWN, after: LIVE, texts: [] },
    { name: "the first summary, not live", before: UNKNOWN, after: ENDED, texts: [] },
    { name: "nothing changed", before: LIVE, after: LIVE, texts: [] },
    { name: "the class goes live", before: ENDED, after: LIVE, texts: ["The class is live"] },
    { name: "the class ends", before: LIVE, after: ENDED, texts: ["The class has ended"] },
    { name: "the instructor moves a step", before: LIVE, after: { ...LIVE, liveStep: 2 }, texts: ["Instructor is on step 3"] },
    {
      name: "the instructor moves to another lesson",
      before: LIVE,
      after: { ...LIVE, liveLesson: 1, liveStep: 0 },
      texts: ["Instructor is on lesson 2, step 1"],
    },
    {
      name: "the instructor moves on and leaves the student behind",
      before: LIVE,
      after: { ...LIVE, liveStep: 2, reviewing: true },
      texts: ["Instructor is on step 3", "Review mode"],
    },
    { name: "the student steps back", before: LIVE, after: { ...LIVE, reviewing: true }, texts: ["Review mode"] },
    { name: "the student returns to live", before: { ...LIVE, reviewing: true }, after: LIVE, texts: [] },
    { name: "a cursor move while not live", before: ENDED, after: { ...ENDED, liveStep: 3 }, texts: [] },
  ])("$name", ({ before, after, texts }) => {
    expect(classAnnouncements(before, after)).toEqual(texts);
  });
});

import { describe, expect, it } from "vitest";
import { clampStepIndex, lessonOpenable, stepCounterLabel, stepNumberLabel, stepTypeLabel, stepTypeTone } from "./lesson-rules";

describe("lesson rules", () => {
  it.each<[string | undefined, string, string]>([
    ["watch", "watch", "teal"],
    ["follow_along", "follow along", "orange"],
    ["quiz", "quiz", "gold"],
    ["pair_code_review", "pair code_review", "gold"],
    [undefined, "", "gold"],
  ])("type %s reads %j in %s", (type, label, tone) => {
    expect(stepTypeLabel(type)).toBe(label);
    expect(stepTypeTone(type)).toBe(tone);
  });

  it("numbers steps with two digits and never counts past the end", () => {
    expect([0, 8, 9, 11, 99].map(stepNumberLabel)).toEqual(["01", "09", "10", "12", "100"]);
    expect(stepCounterLabel(0, 3)).toBe("Step 1 / 3");
    expect(stepCounterLabel(7, 3)).toBe("Step 3 / 3");
    expect([clampStepIndex(7, 3), clampStepIndex(-1, 3), clampStepIndex(0, 0)]).toEqual([2, 0, -1]);
  });

  it.each<[string, Parameters<typeof lessonOpenable>[1], boolean[]]>([
    ["neither given: all open", {}, [true, true, true]],
    ["up to the highest seen", { maxSeenLessonIndex: 1 }, [true, true, false]],
    ["none seen yet", { maxSeenLessonIndex: -1 }, [false, false, false]],
    ["all unlocked wins", { allUnlocked: true, maxSeenLessonIndex: 0 }, [true, true, true]],
  ])("openable lessons: %s", (_case, access, expected) => {
    expect([0, 1, 2].map((i) => lessonOpenable(i, access))).toEqual(expected);
  });
});

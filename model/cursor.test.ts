import { describe, expect, it } from "vitest";
import { compareCursor, formatCursor, parseCursor } from "./cursor";

describe("cursor", () => {
  it.each([
    ["c1.2.3.4", { courseId: "c1", lesson: 2, step: 3, action: 4 }],
    ["c1.0.0.0", { courseId: "c1", lesson: 0, step: 0, action: 0 }],
    ["c1.12.07.100", { courseId: "c1", lesson: 12, step: 7, action: 100 }],
    // Outside the format: every unreadable or missing part reads as 0.
    ["c1.1.2", { courseId: "c1", lesson: 1, step: 2, action: 0 }],
    ["c1", { courseId: "c1", lesson: 0, step: 0, action: 0 }],
    ["", { courseId: "", lesson: 0, step: 0, action: 0 }],
    ["c1.x.2.y", { courseId: "c1", lesson: 0, step: 2, action: 0 }],
    ["c1.-1.-2.3", { courseId: "c1", lesson: 0, step: 0, action: 3 }],
    ["c1.1e3. 2.", { courseId: "c1", lesson: 0, step: 0, action: 0 }],
    ["c1.99999999999999999999.1.0", { courseId: "c1", lesson: 0, step: 1, action: 0 }],
    ["c1.1.2.3.4.5", { courseId: "c1", lesson: 1, step: 2, action: 3 }],
    [42 as unknown as string, { courseId: "", lesson: 0, step: 0, action: 0 }],
    [null as unknown as string, { courseId: "", lesson: 0, step: 0, action: 0 }],
  ])("parseCursor(%j)", (cursor, expected) => {
    expect(parseCursor(cursor)).toEqual(expected);
  });

  it("formatCursor joins the four parts and parses back", () => {
    expect(formatCursor("c1", 2, 0, 0)).toBe("c1.2.0.0");
    expect(parseCursor(formatCursor("course-x", 3, 14, 1))).toEqual({ courseId: "course-x", lesson: 3, step: 14, action: 1 });
  });

  it.each([
    ["c.1.2.0", "c.1.2.3", "negative"],
    ["c.2.0.0", "c.1.9.9", "positive"],
    ["c.1.2", "c.1.2.0", "zero"],
    ["c.1.2.0", "c.1.3.0", "negative"],
    ["c.10.0.0", "c.9.0.0", "positive"],
    ["a.1.1.1", "b.1.1.1", "zero"],
    ["c.1", "c.1.0.1", "negative"],
    ["c.x.1.0", "c.0.1.0", "zero"],
    ["", "c.0.0.0", "zero"],
  ])("compareCursor(%j, %j) is %s", (a, b, sign) => {
    const result = compareCursor(a, b);
    expect(sign === "negative" ? result < 0 : sign === "positive" ? result > 0 : result === 0).toBe(true);
  });
});

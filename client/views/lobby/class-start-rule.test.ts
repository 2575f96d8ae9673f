import { describe, expect, it } from "vitest";
import { announcesClassStart, classNoticesFromStored, classNoticesStored, classStartTag } from "./class-start-rule";

describe("when a class going live is announced", () => {
  // previous, live, windowActive, enabled → announced
  const cases: [boolean | undefined, boolean, boolean, boolean, boolean, string][] = [
    [false, true, false, true, true, "goes live while the window is not active"],
    [false, true, true, true, false, "goes live while the window is active: the badge says it"],
    [false, true, false, false, false, "goes live with notifications turned off"],
    [undefined, true, false, true, false, "already live at the first report (start, or the lobby drawn)"],
    [undefined, false, false, true, false, "not live at the first report"],
    [true, true, false, true, false, "still live: the same going-live reported again"],
    [true, false, false, true, false, "ends"],
    [false, false, false, true, false, "stays not live"],
  ];
  it.each(cases)("previous %s, live %s, window active %s, enabled %s → %s (%s)", (previous, live, windowActive, enabled, announced) => {
    expect(announcesClassStart({ previous, live, windowActive, enabled })).toBe(announced);
  });
});

describe("the stored choice", () => {
  it.each([
    [null, true],
    [undefined, true],
    ["on", true],
    ["", true],
    ["OFF", true],
    ["off", false],
  ] as const)("%j reads as %s", (stored, enabled) => {
    expect(classNoticesFromStored(stored)).toBe(enabled);
  });

  it("reads back what it writes", () => {
    for (const enabled of [true, false]) expect(classNoticesFromStored(classNoticesStored(enabled))).toBe(enabled);
  });

  it("tags each course apart", () => {
    expect(classStartTag("a")).not.toBe(classStartTag("b"));
    expect(classStartTag("a")).toBe(classStartTag("a"));
  });
});

import { describe, expect, it } from "vitest";
import { FONT_DEFAULT, largerFont, rightOffset, smallerFont, workspaceOf, zoomFactor } from "./layout";

describe("layout", () => {
  it.each([
    ["vibe_coding", "none", 20],
    ["lesson_view", "lesson", 400],
    ["focus_terminal", "terminal", 400],
    ["whiteboard", "terminal-only", 400],
  ])("%s: workspace %s, right offset %i", (mode, workspace, offset) => {
    expect(workspaceOf(mode)).toBe(workspace);
    expect(rightOffset(mode)).toBe(offset);
  });

  it("font size moves by 2 between 10 and 24 and scales from 14", () => {
    const up: number[] = [];
    for (let size = FONT_DEFAULT, i = 0; i < 6; i++) up.push((size = largerFont(size)));
    expect(up).toEqual([16, 18, 20, 22, 24, 24]);
    const down: number[] = [];
    for (let size = FONT_DEFAULT, i = 0; i < 4; i++) down.push((size = smallerFont(size)));
    expect(down).toEqual([12, 10, 10, 10]);
    expect([zoomFactor(14), zoomFactor(21), zoomFactor(10)]).toEqual([1, 1.5, 10 / 14]);
  });
});

import { describe, expect, it } from "vitest";
import { FONT_DEFAULT, fixedColumnsWidth, largerFont, rightOffset, smallerFont, workspaceOf, zoomFactor } from "./layout";

describe("layout", () => {
  // The fixed columns beside the terminal: the stream slot (260) and the step guide (420).
  it.each([
    ["vibe_coding", "none", 20, 0],
    ["lesson_view", "lesson", 400, 680],
    ["focus_terminal", "terminal", 400, 260],
    ["whiteboard", "terminal-only", 400, 0],
  ] as const)("%s: workspace %s, right offset %i, fixed columns %i px", (mode, workspace, offset, fixed) => {
    expect(workspaceOf(mode)).toBe(workspace);
    expect(rightOffset(mode)).toBe(offset);
    expect(fixedColumnsWidth(workspace)).toBe(fixed);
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

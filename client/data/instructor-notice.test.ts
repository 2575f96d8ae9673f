import { describe, expect, it } from "vitest";
import type { BroadcastAction } from "../../model/records";
import {
  actionKey,
  hidesRepeatedNotice,
  isRepeatDelivery,
  noticeFor,
  shownNotice,
  type ClassroomNotice,
} from "./instructor-notice";

describe("the notice an action gives", () => {
  it.each<[string, BroadcastAction, ClassroomNotice | null]>([
    ["pushed code names its language", { action: "code_snippet", code: "x", language: "python" }, { kind: "code", text: "Instructor pushed a python snippet" }],
    ["pushed code without a language", { action: "code_snippet", code: "x" }, { kind: "code", text: "Instructor pushed a snippet" }],
    ["pushed code with an empty language", { action: "code_snippet", code: "x", language: "" }, { kind: "code", text: "Instructor pushed a snippet" }],
    ["a resource names its label", { action: "resource", label: "Docs", url: "u" }, { kind: "resource", text: "New resource: Docs" }],
    ["a resource without a label", { action: "resource", url: "u" }, { kind: "resource", text: "New resource: " }],
    ["a page to open names its address", { action: "browser", url: "https://example.com" }, { kind: "browser", text: "Open: https://example.com" }],
    ["a page without an address", { action: "browser" }, { kind: "browser", text: "Open: " }],
    ["a command to run names it", { action: "terminal", command: "ls -la" }, { kind: "terminal", text: "Run: ls -la" }],
    ["a terminal action without a command gives none", { action: "terminal", command: "" }, null],
    ["a layout gives none", { action: "layout", mode: "focus_terminal" }, null],
    ["a slide gives none", { action: "slide", slide: 2 }, null],
    ["a step video gives none", { action: "step_video", url: "v" }, null],
    ["a pause gives none", { action: "pause", message: "brb" }, null],
    ["a lesson change gives none", { action: "navigate_lesson", lessonId: "l1" }, null],
    ["an unknown kind gives none", { action: "confetti", url: "u", command: "ls" }, null],
  ])("%s", (_case, action, notice) => {
    expect(noticeFor(action)).toEqual(notice);
  });
});

describe("notice toast", () => {
  const snippet = { action: "code_snippet", code: "print(1)", language: "python", cursor: "c.0.1.0" };

  it("the same stored action delivered again is a repeat; any other is not", () => {
    expect(isRepeatDelivery(null, snippet)).toBe(false);
    expect(isRepeatDelivery(actionKey(snippet), { ...snippet })).toBe(true);
    expect(isRepeatDelivery(actionKey(snippet), { ...snippet, code: "print(2)" })).toBe(false);
  });

  const code: ClassroomNotice = { kind: "code", text: "Instructor pushed a python snippet" };
  it.each([
    ["an old action's notice stays hidden", null, false, { ...code }, true],
    ["one that renews the shown toast keeps it up", code, true, { ...code }, false],
    ["one that renews a hidden toast stays hidden", code, false, { ...code }, true],
    ["one that replaces another shown toast stays hidden", { kind: "terminal", text: "Run: ls" }, true, { ...code }, true],
    ["no new notice: nothing to hide", code, true, code, false],
  ] as const)("%s", (_case, before, beforeShown, after, hidden) => {
    expect(hidesRepeatedNotice(before, beforeShown, after)).toBe(hidden);
  });

  const other = { ...code };
  it.each([
    ["no notice: nothing shown", null, null, null],
    ["nothing hidden: the notice shows", code, null, code],
    ["the hidden notice itself stays away", code, code, null],
    ["an equal but newer notice shows", other, code, other],
  ] as const)("%s", (_case, current, hidden, shown) => {
    expect(shownNotice(current, hidden)).toBe(shown);
  });
});

// @vitest-environment node
import { describe, expect, it } from "vitest";
import { actionKey, hidesRepeatedNotice, isRepeatDelivery } from "./notices";

describe("notice toast", () => {
  const snippet = { action: "code_snippet", code: "print(1)", language: "python", cursor: "c.0.1.0" };

  it("the same stored action delivered again is a repeat; any other is not", () => {
    expect(isRepeatDelivery(null, snippet)).toBe(false);
    expect(isRepeatDelivery(actionKey(snippet), { ...snippet })).toBe(true);
    expect(isRepeatDelivery(actionKey(snippet), { ...snippet, code: "print(2)" })).toBe(false);
  });

  const code = { kind: "code", text: "Instructor pushed a python snippet" };
  it.each([
    ["an old action's notice stays hidden", null, false, { ...code }, true],
    ["one that renews the shown toast keeps it up", code, true, { ...code }, false],
    ["one that renews a hidden toast stays hidden", code, false, { ...code }, true],
    ["one that replaces another shown toast stays hidden", { kind: "terminal", text: "Run: ls" }, true, { ...code }, true],
    ["no new notice: nothing to hide", code, true, code, false],
  ] as const)("%s", (_case, before, beforeShown, after, hidden) => {
    expect(hidesRepeatedNotice(before, beforeShown, after)).toBe(hidden);
  });
});

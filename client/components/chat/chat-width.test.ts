import { describe, expect, it } from "vitest";
import { CHAT_DEFAULT_WIDTH, chatPlacement, chatWidthAfterKey, chatWidthLimits, storedChatWidth } from "./chat-width";

describe("chat placement", () => {
  // Each row: the place the chat shares (the terminal column's width with the chat closed; null
  // before it is measured), the chosen width, the chat's width and whether it lies over the place.
  const table: [string, number | null, number, number, boolean][] = [
    ["not measured yet: the chosen width", null, 400, 400, false],
    ["the live lesson at 1440: beside the terminal", 760, 340, 340, false],
    ["a wider choice that still leaves the terminal its minimum", 760, 460, 460, false],
    ["a wider choice than that: the terminal keeps its minimum", 760, 600, 460, false],
    ["the live terminal mode at 1000", 740, 340, 340, false],
    ["the stream at 1000", 1000, 340, 340, false],
    ["just room for both at their minimums", 600, 340, 300, false],
    ["the live lesson and the self-paced player at 1000: over the terminal", 320, 340, 320, true],
    ["one pixel short of both minimums: over", 599, 300, 599, true],
    ["a chosen width out of range is taken within it", 2000, 5000, 720, false],
    ["and below it", 2000, 10, 300, false],
  ];
  it.each(table)("%s", (_name, room, chosen, width, over) => {
    expect(chatPlacement(room, chosen)).toEqual({ width, over });
  });
});

describe("chat width handle", () => {
  it.each([
    ["room for both: up to the terminal's minimum", 760, { min: 300, max: 460 }],
    ["a wide window: up to the chat's own maximum", 2000, { min: 300, max: 720 }],
    ["no room for both: no handle", 320, null],
    ["not measured yet: the chat's own range", null, { min: 300, max: 720 }],
  ] as const)("%s", (_name, room, limits) => {
    expect(chatWidthLimits(room)).toEqual(limits);
  });

  // Each row: the key, with Shift, the width before, what it becomes (null: not a handle key).
  const keys: [string, boolean, number, number | null][] = [
    ["ArrowLeft", false, 340, 356],
    ["ArrowLeft", true, 340, 404],
    ["ArrowRight", false, 340, 324],
    ["ArrowRight", false, 310, 300],
    ["ArrowLeft", true, 450, 460],
    ["Home", false, 400, 300],
    ["End", false, 340, 460],
    ["Enter", false, 340, null],
    ["a", false, 340, null],
  ];
  it.each(keys)("%s (Shift %s) from %i gives %s", (key, shiftKey, width, after) => {
    expect(chatWidthAfterKey({ key, shiftKey }, width, { min: 300, max: 460 })).toBe(after);
  });
});

describe("stored chat width", () => {
  it.each([
    [null, CHAT_DEFAULT_WIDTH],
    ["480", 480],
    [" 480 ", 480],
    ["100", 300],
    ["99999", 720],
    ["", CHAT_DEFAULT_WIDTH],
    ["wide", CHAT_DEFAULT_WIDTH],
    ["-5", CHAT_DEFAULT_WIDTH],
    ["4.5e2", CHAT_DEFAULT_WIDTH],
  ] as const)("%j reads as %i", (text, width) => {
    expect(storedChatWidth(text)).toBe(width);
  });
});

import { describe, expect, it } from "vitest";
import { saveFailureDetail, saveFailureText, saveRetriesByItself } from "./save-failure-text";

const failure = (code: string, message = "Request failed with error: x") => Object.assign(new Error(message), { code });

describe("the save failure line", () => {
  it.each([
    [failure("permission-denied"), "Progress not saved: the cloud refused it."],
    [failure("not-found"), "Progress not saved: your record is missing."],
    [failure("unauthenticated"), "Progress not saved: please sign in again."],
    [failure("unavailable"), "Progress not saved: can't reach the cloud."],
    [failure("unknown"), "Progress not saved: can't reach the cloud."],
    [failure("resource-exhausted"), "Progress not saved: the write failed."],
    [new Error("plain"), "Progress not saved: the write failed."],
    ["a string", "Progress not saved: the write failed."],
    [null, "Progress not saved: the write failed."],
    [{ code: 7 }, "Progress not saved: the write failed."],
  ])("%o reads %j", (error, text) => {
    expect(saveFailureText(error)).toBe(text);
  });

  it.each([
    [failure("unavailable"), true],
    [failure("deadline-exceeded"), true],
    [failure("unknown"), true],
    [failure("permission-denied"), false],
    [failure("not-found"), false],
    [failure("unauthenticated"), false],
    [new Error("plain"), false],
    [null, false],
  ])("%o is sent again by itself: %s", (error, again) => {
    expect(saveRetriesByItself(error)).toBe(again);
  });

  it("keeps the library's own words for the tooltip", () => {
    expect(saveFailureDetail(failure("not-found", "No document to update: progress/u1"))).toBe("No document to update: progress/u1");
    expect(saveFailureDetail("refused")).toBe("refused");
    expect(saveFailureDetail(undefined)).toBe("undefined");
  });
});

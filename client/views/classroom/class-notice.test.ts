import { describe, expect, it } from "vitest";
import { classNotice } from "./class-notice";

describe("class notice", () => {
  it.each([
    // lost, unreachable, load failed, live screen → notice
    [false, false, false, true, null],
    [false, false, false, false, null],
    [true, false, false, true, null],
    [true, false, false, false, { text: "Reconnecting…", retry: false }],
    [false, true, false, true, { text: "Can't reach the class — trying again", retry: false }],
    [true, true, false, false, { text: "Can't reach the class — trying again", retry: false }],
    [false, false, true, false, { text: "Couldn't load the lessons.", retry: true }],
    [true, true, true, true, { text: "Couldn't load the lessons.", retry: true }],
  ])("lost %s, unreachable %s, load failed %s, live %s", (connectionLost, classUnreachable, loadFailed, liveScreen, notice) => {
    expect(classNotice({ connectionLost, classUnreachable, loadFailed, liveScreen })).toEqual(notice);
  });
});

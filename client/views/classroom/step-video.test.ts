import { describe, expect, it } from "vitest";
import { isStaleStepVideo } from "./step-video";

describe("step video delivered again", () => {
  const video = (cursor?: string) => ({ action: "step_video", url: "https://example.com/intro.mp4", ...(cursor === undefined ? {} : { cursor }) });

  it.each([
    // [case, action, delivered again, session cursor, kept away]
    ["the same action again while the class is on its step shows it", video("c.0.2.4"), true, "c.0.2.4", false],
    ["… also after the instructor acted within that step", video("c.0.2.4"), true, "c.0.2.9", false],
    ["the same action again after the step changed stays away", video("c.0.2.4"), true, "c.0.3.0", true],
    ["… and after the lesson changed", video("c.0.2.4"), true, "c.1.0.0", true],
    ["… even at a lower step of a later lesson", video("c.0.5.0"), true, "c.1.1.0", true],
    ["a new action after the step change shows", video("c.0.3.1"), false, "c.0.3.1", false],
    ["a new action carrying an older cursor still shows: it is the instructor's latest", video("c.0.2.4"), false, "c.0.3.0", false],
    ["a cursor ahead of the session's shows: the session has yet to catch up with it", video("c.0.4.0"), true, "c.0.3.0", false],
    ["an action without a cursor cannot be placed, so it shows", video(), true, "c.0.3.0", false],
    ["no session cursor yet: shows", video("c.0.2.4"), true, null, false],
    ["other kinds are always applied", { action: "code_snippet", code: "x", cursor: "c.0.2.4" }, true, "c.0.3.0", false],
    ["a clearing action past its step is held back as well: the video is gone already", { action: "step_video", cursor: "c.0.2.4" }, true, "c.0.3.0", true],
  ] as const)("%s", (_case, action, repeat, sessionCursor, stale) => {
    expect(isStaleStepVideo(action, repeat, sessionCursor)).toBe(stale);
  });
});

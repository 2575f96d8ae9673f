// @vitest-environment node
import { describe, expect, it } from "vitest";
import type { StepVideoState } from "../../data/classroom-state";
import type { LiveSessionSummary } from "../../data/session-summary";
import { FONT_DEFAULT, largerFont, rightOffset, smallerFont, STREAM_THUMB_HEIGHT, workspaceOf, zoomFactor } from "./layout";
import { actionKey, hidesRepeatedNotice, isRepeatDelivery } from "./notices";
import { isStaleStepVideo } from "./step-video";
import { INITIAL_SOUND, moveVolume, nextStreamId, playerMessage, reloadsStream, streamPlayerQuery, toggleMute } from "./stream";

const summary = (live: boolean, stream_id?: string): LiveSessionSummary => ({
  live,
  cursor: live ? "c.0.0.0" : null,
  activeLessonId: null,
  activeStepId: null,
  started_at: null,
  ...(stream_id === undefined ? {} : { stream_id }),
});

const video: StepVideoState = { url: "M7lc1UVf-VE", placement: "full", title: null };

describe("stream", () => {
  it.each([
    ["a live summary's stream id is taken", null, summary(true, "abc"), "abc"],
    ["a new id replaces the old", "abc", summary(true, "xyz"), "xyz"],
    ["a live summary without one keeps the shown stream", "abc", summary(true), "abc"],
    ["not live: no stream", "abc", summary(false, "abc"), null],
  ])("%s", (_case, current, next, expected) => {
    expect(nextStreamId(current, next)).toBe(expected);
  });

  it("the player's query hides its controls and carries the reload count", () => {
    expect(streamPlayerQuery(3)).toBe("autoplay=1&controls=0&rel=0&modestbranding=1&disablekb=1&iv_load_policy=3&enablejsapi=1&_r=3");
  });

  it.each([
    ["a step video going away reloads the stream", video, null, "abc", true],
    ["not without a stream", video, null, null, false],
    ["not when a video arrives", null, video, "abc", false],
    ["not when one video replaces another", video, { ...video }, "abc", false],
  ] as const)("%s", (_case, previous, next, stream, expected) => {
    expect(reloadsStream(previous, next, stream)).toBe(expected);
  });

  it("player commands are the JSON messages of the player's interface", () => {
    expect(JSON.parse(playerMessage({ func: "setVolume", args: [40] }))).toEqual({ event: "command", func: "setVolume", args: [40] });
    expect(JSON.parse(playerMessage({ func: "mute", args: "" }))).toEqual({ event: "command", func: "mute", args: "" });
  });

  it.each([
    // [case, muted, volume, slider, muted after, volume after, commands]
    ["moving the slider sets the volume", false, 80, "35", false, 35, ["setVolume:35"]],
    ["at 0 the stream counts as muted, without a mute command", false, 80, "0", true, 0, ["setVolume:0"]],
    ["above 0 while muted unmutes", true, 0, "20", false, 20, ["setVolume:20", "unMute"]],
    ["out of range is held to 0 … 100", false, 80, "140", false, 100, ["setVolume:100"]],
    ["unreadable changes nothing", false, 80, "loud", false, 80, []],
  ] as const)("volume: %s", (_case, muted, volume, slider, mutedAfter, volumeAfter, commands) => {
    const result = moveVolume({ muted, volume }, slider);
    expect(result.sound).toEqual({ muted: mutedAfter, volume: volumeAfter });
    expect(result.commands.map((c) => (c.args === "" ? c.func : `${c.func}:${c.args[0]}`))).toEqual(commands);
  });

  it("the mute button flips and tells the player, starting unmuted at 80", () => {
    expect(INITIAL_SOUND).toEqual({ muted: false, volume: 80 });
    const muted = toggleMute(INITIAL_SOUND);
    expect(muted.sound).toEqual({ muted: true, volume: 80 });
    expect(muted.commands).toEqual([{ func: "mute", args: "" }]);
    expect(toggleMute(muted.sound).commands).toEqual([{ func: "unMute", args: "" }]);
  });
});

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

  it("the thumbnail is 16:9 of 260 px", () => {
    expect(STREAM_THUMB_HEIGHT).toBe(146);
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

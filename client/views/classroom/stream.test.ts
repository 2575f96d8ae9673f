import { describe, expect, it } from "vitest";
import type { StepVideoState } from "../../data/classroom-state";
import type { LiveSessionSummary } from "../../data/session-summary";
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

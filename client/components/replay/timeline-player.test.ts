import { describe, expect, it } from "vitest";
import type { BroadcastAction, TimelineEntry } from "../../../model/records";
import { FakeFrames } from "../../testing/fake-frames";
import { replayTimeText, TimelinePlayer } from "./timeline-player";

/** Entries named by `code` so the order of application reads at a glance. */
const entry = (offset_seconds: number, code = `at${offset_seconds}`, extra: Partial<TimelineEntry> = {}): TimelineEntry => ({
  offset_seconds,
  action: "code_snippet",
  code,
  language: "python",
  ...extra,
});

function setUp(entries: TimelineEntry[]) {
  const frames = new FakeFrames();
  const applied: BroadcastAction[] = [];
  const moves: [string | null, string | null][] = [];
  const player = new TimelinePlayer(entries, {
    frames,
    apply: (action) => applied.push(action),
    onCursorChange: (lessonId, stepId) => moves.push([lessonId, stepId]),
  });
  const codes = () => applied.map((a) => a.code ?? a.action);
  return { frames, applied, moves, player, codes };
}

describe("duration and time text", () => {
  it.each([
    { offsets: [0, 10, 95], duration: 96, text: "1:36", scrubberMax: 96 },
    { offsets: [95, 0, 10], duration: 96, text: "1:36", scrubberMax: 96 },
    { offsets: [0], duration: 1, text: "0:01", scrubberMax: 1 },
    { offsets: [2.5], duration: 3.5, text: "0:03", scrubberMax: 3 },
    { offsets: [], duration: 0, text: "0:00", scrubberMax: 0 },
  ])("entries at $offsets last $duration s, shown as $text", ({ offsets, duration, text, scrubberMax }) => {
    const { player } = setUp(offsets.map((o) => entry(o)));
    expect(player.duration).toBe(duration);
    expect(replayTimeText(player.duration)).toBe(text);
    expect(Math.floor(player.duration)).toBe(scrubberMax);
    expect(player.playing()).toBe(false);
    expect(player.currentTime()).toBe(0);
    expect(player.speed()).toBe(1);
    expect(player.currentEventIndex()).toBe(-1);
  });

  it.each([
    [0, "0:00"],
    [0.99, "0:00"],
    [9, "0:09"],
    [59.99, "0:59"],
    [60, "1:00"],
    [96.7, "1:36"],
    [3725, "62:05"],
    [-3, "0:00"],
    [Number.NaN, "0:00"],
  ])("%s s reads %s", (seconds, text) => {
    expect(replayTimeText(seconds)).toBe(text);
  });
});

describe("the clock", () => {
  it.each([
    { speed: 1, afterOneSecond: 1, afterThree: 3 },
    { speed: 1.5, afterOneSecond: 1.5, afterThree: 4.5 },
    { speed: 2, afterOneSecond: 2, afterThree: 6 },
  ])("at speed $speed the position advances $afterOneSecond recorded seconds per second", ({ speed, afterOneSecond, afterThree }) => {
    const { player, frames } = setUp([entry(0), entry(30)]);
    player.setSpeed(speed);
    player.play();
    expect(player.playing()).toBe(true);
    frames.frame(500); // the first frame after the start only records its time
    expect(player.currentTime()).toBe(0);
    frames.frame(1000);
    expect(player.currentTime()).toBeCloseTo(afterOneSecond);
    frames.run(2000, 250);
    expect(player.currentTime()).toBeCloseTo(afterThree);
  });

  it("applies each entry once, when the clock passes its offset, and only entries it passed", () => {
    const { player, frames, codes } = setUp([entry(0), entry(2), entry(5)]);
    player.play();
    frames.frame();
    expect(codes()).toEqual([]);
    frames.frame(10); // the clock has moved past 0
    expect(codes()).toEqual(["at0"]);
    expect(player.currentEventIndex()).toBe(0);
    frames.run(1900);
    expect(codes()).toEqual(["at0"]);
    frames.run(200);
    expect(codes()).toEqual(["at0", "at2"]);
    expect(player.currentEventIndex()).toBe(1);
  });

  it("plays to the end, stops there with every entry applied, and plays again from 0:00", () => {
    const { player, frames, codes } = setUp([entry(0), entry(10), entry(95)]);
    player.play();
    frames.run(200_000, 1000);
    expect(player.playing()).toBe(false);
    expect(player.currentTime()).toBe(96);
    expect(codes()).toEqual(["at0", "at10", "at95"]);
    expect(player.currentEventIndex()).toBe(2);
    expect(frames.waiting).toBe(0);

    player.play();
    // The jump back re-applies the entries at offset 0 at once, before any frame.
    expect(player.currentTime()).toBe(0);
    expect(codes()).toEqual(["at0", "at10", "at95", "at0"]);
    expect(player.playing()).toBe(true);
    frames.frame();
    frames.run(11_000, 1000);
    expect(codes()).toEqual(["at0", "at10", "at95", "at0", "at10"]);
    expect(player.playing()).toBe(true);
  });

  it("pausing for a minute and resuming continues from the same position", () => {
    const { player, frames } = setUp([entry(0), entry(100)]);
    player.play();
    frames.frame();
    frames.run(2000, 500);
    expect(player.currentTime()).toBeCloseTo(2);

    player.pause();
    expect(player.playing()).toBe(false);
    expect(frames.waiting).toBe(0); // no frame callback pending while paused
    frames.now += 60_000;

    player.play();
    frames.frame(16);
    expect(player.currentTime()).toBeCloseTo(2);
    frames.frame(500);
    expect(player.currentTime()).toBeCloseTo(2.5);
  });

  it("a frame that arrives after a pause does nothing and asks for no further frame", () => {
    const frames = new FakeFrames();
    // A source whose cancel comes too late: the callback still runs once.
    const late = { request: frames.request.bind(frames), cancel: () => undefined };
    const player = new TimelinePlayer([entry(0), entry(10)], { frames: late, apply: () => undefined });
    player.play();
    frames.frame();
    frames.frame(1000);
    player.pause();
    frames.frame(1000);
    expect(player.currentTime()).toBeCloseTo(1);
    expect(frames.waiting).toBe(0);
  });

  it("play while playing changes nothing; destroy stops the clock for good", () => {
    const { player, frames } = setUp([entry(0), entry(10)]);
    player.play();
    player.play();
    expect(frames.waiting).toBe(1);
    player.destroy();
    expect(player.playing()).toBe(false);
    expect(frames.waiting).toBe(0);
    player.play();
    expect(player.playing()).toBe(false);
  });

  it("two entries with the same offset are both applied in one advance, in timeline order", () => {
    // Given out of order: the sort keeps the timeline's order among equal offsets.
    const { player, frames, codes } = setUp([entry(5, "first"), entry(1, "early"), entry(5, "second")]);
    player.play();
    frames.frame();
    frames.frame(2000);
    expect(codes()).toEqual(["early"]);
    frames.frame(4000);
    expect(codes()).toEqual(["early", "first", "second"]);
    expect(player.currentEventIndex()).toBe(2);
  });

  it("hands each applied entry over as a copy", () => {
    const recorded = entry(0, "original");
    const { player, applied } = setUp([recorded]);
    player.seek(0);
    expect(applied[0]).toEqual(recorded);
    expect(applied[0]).not.toBe(recorded);
  });
});

describe("seeking", () => {
  const offsets = [0, 10, 20, 30, 40, 50, 60];
  it.each([
    { from: 60, to: 20, applied: ["at0", "at10", "at20"], index: 2 },
    { from: 20, to: 45, applied: ["at0", "at10", "at20", "at30", "at40"], index: 4 },
    { from: 30, to: 0, applied: ["at0"], index: 0 },
    { from: 0, to: 500, applied: offsets.map((o) => `at${o}`), index: 6 },
    { from: 20, to: -5, applied: ["at0"], index: 0 },
  ])("scrubbing from $from s to $to s re-applies the entries up to it, in order", ({ from, to, applied, index }) => {
    const { player, codes } = setUp(offsets.map((o) => entry(o)));
    player.seek(from);
    const before = codes().length;
    player.seek(to);
    expect(codes().slice(before)).toEqual(applied);
    expect(player.currentTime()).toBe(Math.min(Math.max(to, 0), player.duration));
    expect(player.currentEventIndex()).toBe(index);
  });

  it("does not start or stop the clock, and playing on applies only what follows", () => {
    const { player, frames, codes } = setUp(offsets.map((o) => entry(o)));
    player.play();
    frames.frame();
    player.seek(35);
    expect(player.playing()).toBe(true);
    const before = codes().length;
    frames.run(6000, 500);
    expect(codes().slice(before)).toEqual(["at40"]);

    player.pause();
    player.seek(5);
    expect(player.playing()).toBe(false);
    expect(frames.waiting).toBe(0);
  });
});

describe("recorded moves", () => {
  it('a "slide" reports its step and a "navigate_lesson" its lesson, each applied like any other entry', () => {
    const { player, moves, applied } = setUp([
      entry(0, undefined, { action: "slide", slide: 1, step_id: "intro" }),
      entry(1, undefined, { action: "navigate_lesson", lessonId: "css-basics" }),
      entry(2, undefined, { action: "layout", mode: "vibe_coding" }),
      entry(3, undefined, { action: "slide", slide: 2 }),
    ]);
    player.seek(10);
    expect(moves).toEqual([
      [null, "intro"],
      ["css-basics", null],
      [null, null],
    ]);
    expect(applied.map((a) => a.action)).toEqual(["slide", "navigate_lesson", "layout", "slide"]);
  });
});

import { describe, expect, it } from "vitest";
import type { LiveSessionSummary } from "../../data/session-summary";
import { createLiveMap } from "./live-map";

const summary = (live: boolean): LiveSessionSummary => ({ live, cursor: null, activeLessonId: null, activeStepId: null, started_at: null });

/** A session feed whose watchers the test reports through by hand. */
function fakeFeed() {
  const watchers: { courseId: string; deliver: (s: LiveSessionSummary) => void; stopped: boolean }[] = [];
  return {
    watchers,
    watch(courseId: string, deliver: (s: LiveSessionSummary) => void) {
      const watcher = { courseId, deliver, stopped: false };
      watchers.push(watcher);
      return () => {
        watcher.stopped = true;
      };
    },
    report(courseId: string, live: boolean) {
      for (const w of watchers) if (w.courseId === courseId) w.deliver(summary(live));
    },
  };
}

const courses = [
  { id: "live", mode: "live" },
  { id: "self", mode: "self_paced" },
  { id: "hybrid", mode: "hybrid" },
  { id: "odd", mode: "workshop" },
];

describe("live map", () => {
  it("watches every course but the self-paced ones and follows their reports", () => {
    const feed = fakeFeed();
    const map = createLiveMap(feed.watch);
    map.follow(courses);
    expect(feed.watchers.map((w) => w.courseId)).toEqual(["live", "hybrid", "odd"]);
    expect(map.watched()).toEqual(["live", "hybrid", "odd"]);
    expect(map.isLive("live")).toBe(false);

    feed.report("live", true);
    feed.report("hybrid", true);
    expect([map.isLive("live"), map.isLive("hybrid"), map.isLive("odd")]).toEqual([true, true, false]);
    feed.report("live", false);
    expect(map.isLive("live")).toBe(false);
    expect(map.isLive("hybrid")).toBe(true);
  });

  it("replaces every watcher when the courses change, and no old report reaches the new map", () => {
    const feed = fakeFeed();
    const map = createLiveMap(feed.watch);
    map.follow(courses);
    feed.report("live", true);
    const first = [...feed.watchers];

    map.follow([{ id: "live", mode: "live" }]);
    expect(first.every((w) => w.stopped)).toBe(true);
    // The map starts empty again until the new watcher reports.
    expect(map.isLive("live")).toBe(false);
    first[0]!.deliver(summary(true));
    expect(map.isLive("live")).toBe(false);

    feed.watchers.at(-1)!.deliver(summary(true));
    expect(map.isLive("live")).toBe(true);
  });

  it("stops every watcher on stop", () => {
    const feed = fakeFeed();
    const map = createLiveMap(feed.watch);
    map.follow(courses);
    map.stop();
    expect(feed.watchers.every((w) => w.stopped)).toBe(true);
    expect(map.watched()).toEqual([]);
  });

  it("keeps ids that look like object members apart from the map's own", () => {
    const feed = fakeFeed();
    const map = createLiveMap(feed.watch);
    map.follow([{ id: "__proto__", mode: "live" }, { id: "constructor", mode: "live" }]);
    expect(map.isLive("constructor")).toBe(false);
    feed.report("__proto__", true);
    expect(map.isLive("__proto__")).toBe(true);
    expect(map.isLive("constructor")).toBe(false);
  });
});

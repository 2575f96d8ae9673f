import { describe, expect, it } from "vitest";
import { followPageLeaving } from "./page-leaving";

describe("page leaving", () => {
  it.each([
    { events: [], leaving: false },
    { events: ["beforeunload"], leaving: true },
    { events: ["pagehide"], leaving: true },
    { events: ["beforeunload", "pagehide"], leaving: true },
    { events: ["pagehide", "pageshow"], leaving: false },
    { events: ["visibilitychange", "blur"], leaving: false },
  ])("after $events the page is leaving: $leaving", ({ events, leaving }) => {
    const target = new EventTarget();
    const isLeaving = followPageLeaving(target);
    for (const type of events) target.dispatchEvent(new Event(type));
    expect(isLeaving()).toBe(leaving);
  });
});

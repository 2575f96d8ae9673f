import { expect, it } from "vitest";
import { sortTimeline } from "./catalogue-store";
import type { TimelineEntry } from "../../model/records";

it("sortTimeline is stable and leaves its input alone", () => {
  const entries = [5, 0, 5, -1, 2.5].map((offset_seconds, i): TimelineEntry => ({ action: `e${i}`, offset_seconds }));
  expect(sortTimeline(entries).map((e) => e.action)).toEqual(["e3", "e1", "e4", "e0", "e2"]);
  expect(entries.map((e) => e.action)).toEqual(["e0", "e1", "e2", "e3", "e4"]);
});

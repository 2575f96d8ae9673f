import { describe, expect, it } from "vitest";
import { summarizeLiveSession } from "./session-summary";

const NOW = Date.UTC(2025, 5, 1, 12, 0, 0);
const MINUTE = 60_000;
const running = { live: true, cursor: "c1.1.2.0", activeLessonId: "l2", activeStepId: "s3", stream_id: "abcdefghijk" };
const notLive = { live: false, cursor: null, activeLessonId: null, activeStepId: null };
const liveFields = { live: true, cursor: "c1.1.2.0", activeLessonId: "l2", activeStepId: "s3", stream_id: "abcdefghijk" };

describe("summarizeLiveSession", () => {
  it.each([
    { name: "an absent node", node: null, summary: { ...notLive, started_at: null } },
    { name: "a node that is not a record", node: "live", summary: { ...notLive, started_at: null } },
    { name: "a running session without started_at", node: running, summary: { ...liveFields, started_at: null } },
    {
      name: "started exactly 720 minutes ago",
      node: { ...running, started_at: NOW - 720 * MINUTE },
      summary: { ...liveFields, started_at: NOW - 720 * MINUTE },
    },
    {
      name: "started 720 minutes and 1 ms ago",
      node: { ...running, started_at: NOW - 720 * MINUTE - 1 },
      summary: { ...notLive, started_at: NOW - 720 * MINUTE - 1 },
    },
    {
      name: "started_at held as a string, years ago",
      node: { ...running, started_at: "1000" },
      summary: { ...liveFields, started_at: null },
    },
    { name: "started in the future (a fast instructor clock)", node: { ...running, started_at: NOW + 60_000 }, summary: { ...liveFields, started_at: NOW + 60_000 } },
    { name: "live held as the string \"true\"", node: { ...running, live: "true", started_at: NOW }, summary: { ...notLive, started_at: NOW } },
    { name: "live held as 1", node: { ...running, live: 1 }, summary: { ...notLive, started_at: null } },
    { name: "live false keeps started_at", node: { ...running, live: false, started_at: 5 }, summary: { ...notLive, started_at: 5 } },
    {
      name: "a live session without stream_id",
      node: { live: true, cursor: "c1.0.0.0", started_at: NOW },
      summary: { live: true, cursor: "c1.0.0.0", activeLessonId: null, activeStepId: null, started_at: NOW },
    },
    {
      name: "fields of the wrong type read as none",
      node: { live: true, cursor: { x: 1 }, activeLessonId: ["l1"], activeStepId: true, stream_id: null },
      summary: { live: true, cursor: null, activeLessonId: null, activeStepId: null, started_at: null },
    },
  ])("$name", ({ node, summary }) => {
    const result = summarizeLiveSession(node, NOW);
    expect(result).toStrictEqual(summary);
    if (!result.live) expect("stream_id" in result).toBe(false);
  });
});

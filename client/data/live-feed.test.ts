import type { Database } from "firebase/database";
import { describe, expect, it } from "vitest";
import { createLiveFeed } from "./live-feed";
import { documentId, isDatabaseKey } from "../../model/paths";

// Subscriptions against a database are covered by the SDK contract table (tests/contract); these are the
// ids that never reach the database.
const unreachable = null as unknown as Database;

describe("ids that cannot name a node", () => {
  it.each(["", "c.1", "c/1", "c#", "c$", "c[0]", "a\u0001"])("a session for %j reads as not live, once, without throwing", async (courseId) => {
    const summaries: unknown[] = [];
    const stop = createLiveFeed(unreachable).watchLiveSession(courseId, (s) => summaries.push(s));
    await Promise.resolve();
    expect(summaries).toEqual([{ live: false, cursor: null, activeLessonId: null, activeStepId: null, started_at: null }]);
    expect(() => stop()).not.toThrow();
  });

  it("a broadcast for an unusable lesson id delivers nothing", async () => {
    const actions: unknown[] = [];
    const stop = createLiveFeed(unreachable).watchBroadcast("c1", "lesson.1", (a) => actions.push(a));
    await Promise.resolve();
    expect(actions).toEqual([]);
    stop();
  });

  it.each([
    ["c1", true],
    ["python-live", true],
    ["l:1 ü", true],
    [42, false],
  ])("isDatabaseKey(%j) is %s", (id, ok) => expect(isDatabaseKey(id)).toBe(ok));

  it.each(["", "a/b", "courses/c1/lessons/l1"])("documentId refuses %j", (id) => {
    expect(() => documentId("course", id)).toThrow(`Invalid course id: ${JSON.stringify(id)}`);
  });
});

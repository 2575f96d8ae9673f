import { describe, expect, it } from "vitest";
import type { LiveSessionSummary } from "../../data/session-summary";
import { withClassStartNotices } from "./class-start-notices";

const summary = (live: boolean): LiveSessionSummary => ({ live, cursor: null, activeLessonId: null, activeStepId: null, started_at: null });

/** A feed the test reports through by hand, the notices shown and the courses joined. */
function setup(titles: Record<string, string> = { py: "Python", git: "Git" }) {
  const deliveries: [string, (s: LiveSessionSummary) => void][] = [];
  const state = { windowActive: false, enabled: true };
  const shown: { tag: string; title: string; body: string; onActivate(): void }[] = [];
  const joined: string[] = [];
  const delivered: [string, boolean][] = [];
  const watch = withClassStartNotices(
    (courseId, deliver) => {
      deliveries.push([courseId, deliver]);
      return () => undefined;
    },
    {
      titleOf: (id) => titles[id],
      windowActive: () => state.windowActive,
      enabled: () => state.enabled,
      show: (notice) => shown.push(notice),
      join: (id) => joined.push(id),
    },
  );
  const follow = (id: string) => watch(id, (s) => delivered.push([id, s.live]), () => {});
  /** Reports to the latest watcher of `id`. */
  const report = (id: string, live: boolean) => deliveries.filter(([c]) => c === id).at(-1)![1](summary(live));
  return { state, shown, joined, delivered, follow, report };
}

describe("class-start notices around the session feed", () => {
  it("announces a course going live after a not-live report, with its title, and joins it on activation", () => {
    const t = setup();
    t.follow("py");
    t.report("py", false);
    t.report("py", true);
    t.report("py", true);
    expect(t.shown.map((n) => [n.title, n.body])).toEqual([["Python", "Class has started — Join"]]);
    t.shown[0].onActivate();
    expect(t.joined).toEqual(["py"]);
    // The lobby still gets every report.
    expect(t.delivered).toEqual([["py", false], ["py", true], ["py", true]]);
  });

  it("keeps each watcher's history apart: a new watcher's first live report is no news", () => {
    const t = setup();
    t.follow("py");
    t.follow("git");
    t.report("py", false);
    t.report("git", true);
    t.follow("py");
    t.report("py", true);
    expect(t.shown).toEqual([]);
    t.report("git", false);
    t.report("git", true);
    expect(t.shown.map((n) => n.title)).toEqual(["Git"]);
  });

  it("asks the window and the setting at the moment of the change, and the same course shares one tag", () => {
    const t = setup();
    t.follow("py");
    const cycle = () => (t.report("py", false), t.report("py", true));
    t.report("py", false);
    t.state.windowActive = true;
    t.report("py", true);
    t.state.windowActive = false;
    t.state.enabled = false;
    cycle();
    t.state.enabled = true;
    cycle();
    cycle();
    expect(t.shown.length).toBe(2);
    expect(t.shown[0].tag).toBe(t.shown[1].tag);
  });

  it("announces nothing for a course no longer listed", () => {
    const t = setup({});
    t.follow("gone");
    t.report("gone", false);
    t.report("gone", true);
    expect(t.shown).toEqual([]);
  });
});

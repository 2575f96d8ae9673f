// The classroom model over a fake data layer: what it makes of watchers that fail and come back,
// of reads that fail, and of the session cursor it receives after a reconnection.
import { createRoot } from "solid-js";
import { describe, expect, it } from "vitest";
import { createClassroomState } from "../../data/classroom-state";
import type { BroadcastAction, Lesson } from "../../../model/records";
import { summarizeLiveSession, type LiveSessionSummary } from "../../data/session-summary";
import type { WatcherStatus } from "../../data/watcher";
import { deferred, type Deferred } from "../../testing/deferred";
import { createClassroomModel } from "./classroom-model";

const lesson = (id: string, stepCount: number): Lesson => ({
  id,
  title: id,
  steps: Array.from({ length: stepCount }, (_, i) => ({ step_id: `${id}-s${i}`, type: "watch", title: `${id} ${i}`, instructions: "" })),
});
const LESSONS = [lesson("l0", 3), lesson("l1", 2)];
const live = (lessonIndex: number, step: number): LiveSessionSummary =>
  summarizeLiveSession({ live: true, cursor: `c.${lessonIndex}.${step}.0`, activeLessonId: `l${lessonIndex}`, started_at: Date.now() }, Date.now());
const refused = (failures: number, state: WatcherStatus["state"] = "waiting"): WatcherStatus => ({
  state,
  failures,
  error: Object.assign(new Error("permission_denied at /sessions/c"), { code: "PERMISSION_DENIED" }),
});

function setUp() {
  const reads: { course: Deferred<null>[]; lessons: Deferred<Lesson[]>[] } = { course: [], lessons: [] };
  let deliverSummary: (s: LiveSessionSummary) => void = () => {};
  let sessionStatus: (s: WatcherStatus) => void = () => {};
  let deliverAction: (a: BroadcastAction) => void = () => {};
  const state = createClassroomState();
  const reconnect = new Set<() => void>();
  let rechecks = 0;
  let dispose = () => {};
  const model = createRoot((d) => {
    dispose = d;
    return createClassroomModel("c", {
      getCourse: () => {
        reads.course.push(deferred());
        return reads.course[reads.course.length - 1].promise;
      },
      getLessons: () => {
        reads.lessons.push(deferred());
        return reads.lessons[reads.lessons.length - 1].promise;
      },
      watchLiveSession: (_id, deliver, onStatus) => {
        deliverSummary = deliver;
        sessionStatus = onStatus ?? (() => {});
        return () => {};
      },
      watchBroadcast: (_id, _lessonId, deliver) => {
        deliverAction = deliver;
        return () => {};
      },
      state,
      onConnected: (run) => {
        reconnect.add(run);
        return () => reconnect.delete(run);
      },
      recheckAccess: () => rechecks++,
    });
  });
  const settle = () => new Promise((r) => setTimeout(r, 0));
  return {
    model,
    reads,
    settle,
    state,
    deliver: (s: LiveSessionSummary) => deliverSummary(s),
    act: (a: BroadcastAction) => deliverAction(a),
    status: (s: WatcherStatus) => sessionStatus(s),
    reconnect: () => [...reconnect].forEach((run) => run()),
    rechecks: () => rechecks,
    dispose: () => dispose(),
  };
}

describe("classroom model across faults", () => {
  it("asks for the access again at every refusal, and says the class cannot be reached while the session watcher keeps failing", () => {
    const t = setUp();
    const seen: [boolean, number][] = [];
    for (const status of [refused(1), refused(1, "subscribed"), refused(2), refused(3), { state: "subscribed", failures: 0, error: null } as WatcherStatus]) {
      t.status(status);
      seen.push([t.model.classUnreachable(), t.rechecks()]);
    }
    expect(seen).toEqual([
      [false, 1],
      [false, 1],
      [true, 2],
      [true, 3],
      [false, 3],
    ]);
    t.dispose();
  });

  it("after a reconnection applies the cursor it receives by the cursor rules: a follower follows, a reviewer stays", async () => {
    const t = setUp();
    t.reads.course[0].resolve(null);
    t.reads.lessons[0].resolve(LESSONS);
    await t.settle();
    t.deliver(live(0, 1));
    expect([t.model.nav().lesson, t.model.nav().step]).toEqual([0, 1]);

    // Cut: nothing arrives, then the session comes back two steps on.
    t.deliver(live(0, 2));
    expect([t.model.nav().lesson, t.model.nav().step]).toEqual([0, 2]);

    t.model.goToStep(0);
    t.deliver(live(0, 1));
    t.deliver(live(0, 2));
    expect(t.model.nav().step).toBe(0);
    expect(t.model.view().statusText).toBe("Instructor is on step 3");
    t.dispose();
  });

  it("a failed read of the course or lessons says so and is read again when the connection comes back", async () => {
    const t = setUp();
    t.reads.lessons[0].reject(new Error("offline"));
    t.reads.course[0].resolve(null);
    const log = console.error;
    console.error = () => {};
    await t.settle();
    console.error = log;
    expect(t.model.loadFailed()).toBe(true);
    t.reconnect();
    expect(t.reads.lessons).toHaveLength(2);
    expect(t.reads.course).toHaveLength(1);
    t.reads.lessons[1].resolve(LESSONS);
    await t.settle();
    expect(t.model.loadFailed()).toBe(false);
    expect(t.model.lessons()).toEqual(LESSONS);
    t.dispose();
  });

  it("is the view's door to the classroom state; a repeat delivery's old notice stays off the toast", () => {
    const t = setUp();
    t.deliver(live(0, 0));
    const snippet = { action: "code_snippet", code: "x = 1", language: "python" };
    t.act(snippet);
    t.act({ action: "layout", mode: "focus_terminal" });
    t.act({ action: "step_video", url: "abcdefghijk" });
    expect([t.model.codeSnippet(), t.model.layoutMode(), t.model.stepVideo()?.url, t.model.toast()?.text]).toEqual([
      { code: "x = 1", language: "python" },
      "focus_terminal",
      "abcdefghijk",
      "Instructor pushed a python snippet",
    ]);

    // A new summary subscribes again, which delivers the current action once more.
    t.deliver(live(0, 0));
    t.act({ action: "terminal", command: "ls" });
    t.deliver(live(0, 0));
    t.act({ action: "terminal", command: "ls" });
    expect(t.model.toast()?.text).toBe("Run: ls"); // renews the toast shown
    t.state.applyBroadcastAction({ action: "resource", label: "Docs", url: "u" });
    t.model.dismissSnippet();
    t.deliver(live(0, 0));
    t.act({ action: "terminal", command: "ls" });
    expect(t.state.notice()?.text).toBe("Run: ls");
    expect(t.model.toast()).toBeNull(); // old news in place of another notice

    t.model.setLayoutMode("vibe_coding");
    expect([t.model.codeSnippet(), t.state.layoutMode()]).toEqual([null, "vibe_coding"]);
    t.dispose();
  });
});

// The client's course data layer (client/data) run as it is against a database: its catalogue,
// progress store and live feed, with the handles of the contract environment. These cases are part
// of the contract table, so every request the layer makes goes through the real SDK, in Node and in
// a browser engine, and (for Firestore) against the official emulator where one is installed.

import { onValue, ref } from "firebase/database";
import { doc, setDoc, Timestamp } from "firebase/firestore/lite";
import { createCatalogue } from "../../client/data/catalogue-store.ts";
import { createLiveFeed } from "../../client/data/live-feed.ts";
import { createProgressStore } from "../../client/data/progress-store.ts";
import type { BroadcastAction } from "../../model/records.ts";
import type { LiveSessionSummary } from "../../client/data/session-summary.ts";
import { SESSION_STALE_MS } from "../../model/live-nodes.ts";
import { expectEqual, expectRejects, expectRejectsWithMessage, ValueLog } from "./check.ts";
import type { ContractCase } from "./table.ts";

/** A clock that moves one second per reading, from a fixed start, so every write's time is known. */
function steppingClock(startMs: number): { now: () => Timestamp; at: (reading: number) => Timestamp } {
  let readings = 0;
  return {
    now: () => Timestamp.fromMillis(startMs + 1000 * readings++),
    at: (reading) => Timestamp.fromMillis(startMs + 1000 * reading),
  };
}

const T0 = Date.UTC(2025, 2, 3, 9, 30, 0, 250);
const notLive = { live: false, cursor: null, activeLessonId: null, activeStepId: null, started_at: null };

export const dataLayerCases: ContractCase[] = [
  {
    name: "catalogue: published courses with their defaults and a stored id, lessons in teaching order",
    service: "firestore",
    async run({ firestore }) {
      const catalogue = createCatalogue(firestore);
      await setDoc(doc(firestore, "courses/c1"), { title: "One", status: "published", lesson_order: ["b", "a", "b", "x"] });
      await setDoc(doc(firestore, "courses/c2"), { status: "published", id: "stored-id", mode: "self_paced", lesson_order: "b,a" });
      await setDoc(doc(firestore, "courses/c3"), { status: "draft" });
      for (const id of ["c", "b", "a"]) await setDoc(doc(firestore, `courses/c1/lessons/${id}`), { title: id.toUpperCase() });
      await setDoc(doc(firestore, "courses/c1/lessons/b"), { title: "B", steps: [{ step_id: "s1", video: { url: " " } }, { step_id: "s2", video: { url: "abc" } }] });
      for (const id of ["z", "y"]) await setDoc(doc(firestore, `courses/c2/lessons/${id}`), { steps: "not a list" });

      expectEqual(
        await catalogue.getPublishedCourses(),
        [
          { id: "c1", title: "One", status: "published", mode: "live", lesson_order: ["b", "a", "b", "x"] },
          { id: "stored-id", status: "published", mode: "self_paced", lesson_order: [] },
        ],
        "published courses",
      );
      expectEqual(await catalogue.getCourse("c3"), { id: "c3", status: "draft", mode: "live", lesson_order: [] }, "an unpublished course by id");
      expectEqual(await catalogue.getCourse("nope"), null, "a missing course");
      expectEqual(
        await catalogue.getLessons("c1"),
        [
          { id: "b", title: "B", steps: [{ step_id: "s1", type: "", instructions: "" }, { step_id: "s2", type: "", instructions: "", video: { url: "abc", placement: "overlay" } }] },
          { id: "a", title: "A", steps: [] },
          { id: "c", title: "C", steps: [] },
        ],
        "lesson_order b, a, b, x over a, b, c",
      );
      expectEqual((await catalogue.getLessons("c2")).map((l) => l.id), ["y", "z"], "no usable lesson_order: document-id order");
      expectEqual(await catalogue.getLessons("c9"), [], "lessons of a missing course");
      await expectRejectsWithMessage(catalogue.getCourse("c1/lessons/a"), 'Invalid course id: "c1/lessons/a"', "a course id holding a path");
    },
  },
  {
    name: "catalogue: timeline by offset, equal offsets in document-id order, ids dropped",
    service: "firestore",
    async run({ firestore }) {
      const entries: Record<string, Record<string, unknown>> = {
        t3: { offset_seconds: 5, action: "layout", mode: "focus_terminal" },
        t1: { offset_seconds: 5, action: "slide", slide: 1, step_id: "s2" },
        t2: { offset_seconds: 0, action: "code_snippet", code: "x", language: "python", cursor: "c1.0.0.1" },
        t4: { offset_seconds: 2.5, action: "navigate_lesson", lessonId: "l2" },
      };
      for (const [id, entry] of Object.entries(entries)) await setDoc(doc(firestore, `courses/c1/lessons/l1/timeline/${id}`), entry);
      expectEqual(await createCatalogue(firestore).getTimeline("c1", "l1"), [entries.t2, entries.t4, entries.t1, entries.t3], "timeline 0, 2.5, 5, 5");
      expectEqual(await createCatalogue(firestore).getTimeline("c1", "none"), [], "a lesson without a recording");
    },
  },
  {
    name: "progress: the first open creates, the second only touches",
    service: "firestore",
    async run({ firestore }) {
      const clock = steppingClock(T0);
      const store = createProgressStore(firestore, clock.now);
      expectEqual(await store.getProgress("u1", "c1"), null, "no progress before the first visit");
      const created = { enrolled_at: clock.at(0), last_accessed: clock.at(0), completed_lessons: [], step_completions: {} };
      expectEqual(await store.openProgress("u1", "c1"), created, "record returned by the first open");
      expectEqual(await store.getProgress("u1", "c1"), created, "stored after the first open");
      await store.markStepComplete("u1", "c1", "l1", "s1"); // reading 1
      const completed = { ...created, step_completions: { "l1:s1": { completed_at: clock.at(1), notes: null } } };
      expectEqual(await store.openProgress("u1", "c1"), { ...completed, last_accessed: clock.at(2) }, "record returned by the second open");
      expectEqual(await store.getProgress("u1", "c1"), { ...completed, last_accessed: clock.at(2) }, "stored after the second open");
      expectEqual(await store.getProgress("u2", "c1"), null, "another student's progress");
    },
  },
  {
    name: "progress: a step marked twice keeps one entry with the later time; a lesson marked twice is listed once",
    service: "firestore",
    async run({ firestore }) {
      const clock = steppingClock(T0);
      const store = createProgressStore(firestore, clock.now);
      await store.openProgress("u1", "c1"); // reading 0
      await store.markStepComplete("u1", "c1", "l1", "s1"); // 1
      await store.markStepComplete("u1", "c1", "l1", "s2"); // 2
      await store.markStepComplete("u1", "c1", "l1", "s1"); // 3
      await store.markLessonComplete("u1", "c1", "l1"); // 4
      await store.markLessonComplete("u1", "c1", "l0"); // 5
      await store.markLessonComplete("u1", "c1", "l1"); // 6
      expectEqual(
        await store.getProgress("u1", "c1"),
        {
          enrolled_at: clock.at(0),
          last_accessed: clock.at(6),
          completed_lessons: ["l1", "l0"],
          step_completions: { "l1:s1": { completed_at: clock.at(3), notes: null }, "l1:s2": { completed_at: clock.at(2), notes: null } },
        },
        "progress after the marks",
      );
    },
  },
  {
    name: "progress: a step key with characters a dotted path must quote stays one key",
    service: "firestore",
    async run({ firestore }) {
      const clock = steppingClock(T0);
      const store = createProgressStore(firestore, clock.now);
      await store.openProgress("u1", "c1");
      await store.markStepComplete("u1", "c1", "lesson-1", "step 2`x");
      await store.markStepComplete("u1", "c1", "l.1", "s1");
      const progress = await store.getProgress("u1", "c1");
      expectEqual(Object.keys(progress?.step_completions ?? {}).sort(), ["l.1:s1", "lesson-1:step 2`x"], "step keys");
    },
  },
  {
    name: "progress: marks over badly written fields replace them, and the document reads defensively",
    service: "firestore",
    async run({ firestore }) {
      const clock = steppingClock(T0);
      const store = createProgressStore(firestore, clock.now);
      await setDoc(doc(firestore, "progress/u1/courses/c1"), { enrolled_at: "monday", completed_lessons: "l0", step_completions: ["l0:s1"] });
      expectEqual(
        await store.openProgress("u1", "c1"), // reading 0
        { enrolled_at: null, last_accessed: clock.at(0), completed_lessons: [], step_completions: {} },
        "record returned by the open",
      );
      await store.markStepComplete("u1", "c1", "l1", "s1"); // 1: a nested path through a list makes it a map
      await store.markLessonComplete("u1", "c1", "l1"); // 2: array-union over a text makes a list
      expectEqual(
        await store.getProgress("u1", "c1"),
        { enrolled_at: null, last_accessed: clock.at(2), completed_lessons: ["l1"], step_completions: { "l1:s1": { completed_at: clock.at(1), notes: null } } },
        "progress after the marks",
      );
    },
  },
  {
    name: "progress: marking without a progress document fails with not-found and creates nothing",
    service: "firestore",
    async run({ firestore }) {
      const store = createProgressStore(firestore);
      await expectRejects(store.markStepComplete("u9", "c1", "l1", "s1"), "not-found", "markStepComplete");
      await expectRejects(store.markLessonComplete("u9", "c1", "l1"), "not-found", "markLessonComplete");
      expectEqual(await store.getProgress("u9", "c1"), null, "progress after the failed marks");
    },
  },
  {
    name: "live feed: session summaries follow changes and removal, staleness judged on arrival, stop ends deliveries",
    service: "database",
    async run({ database, secondWriter }) {
      let nowMs = T0;
      const feed = createLiveFeed(database, () => nowMs);
      const log = new ValueLog();
      const control = new ValueLog();
      // A plain subscription on the same node: once it has a value, the feed's would have had it too.
      const offControl = onValue(ref(database, "sessions/c1"), (s) => control.add(s.val()));
      const stop = feed.watchLiveSession("c1", (summary: LiveSessionSummary) => log.add(summary));
      try {
        await log.until(notLive, "the missing session");
        const session = { live: true, cursor: "c1.0.1.0", activeLessonId: "l1", activeStepId: "s2", stream_id: "abcdefghijk", started_at: T0 - SESSION_STALE_MS };
        await secondWriter.set("sessions/c1", session);
        await log.until(session, "a session started exactly 720 minutes ago");
        nowMs = T0 + 1; // Past the limit, but nothing arrives: the last summary stands until the node changes.
        await secondWriter.set("sessions/c1/cursor", "c1.0.2.0");
        await log.until({ ...notLive, started_at: T0 - SESSION_STALE_MS }, "the next change, 1 ms past the limit");
        await secondWriter.update("sessions/c1", { started_at: String(T0 - 10 * SESSION_STALE_MS), stream_id: null });
        const { stream_id: _stream, ...withoutStream } = session;
        await log.until({ ...withoutStream, cursor: "c1.0.2.0", started_at: null }, "started_at as a text: never stale; no stream id");
        await secondWriter.set("sessions/c1/live", "true");
        await log.until(notLive, "live held as the text \"true\"");
        await secondWriter.remove("sessions/c1");
        await log.until(notLive, "the session removed");
        stop();
        stop();
        const delivered = log.values.length;
        await secondWriter.set("sessions/c1", session);
        await control.until(session, "the write after stop");
        expectEqual(log.values.length, delivered, "summaries delivered after stop");
      } finally {
        stop();
        offControl();
      }
      const liveSummary = { live: true, cursor: null, activeLessonId: null, activeStepId: null, started_at: null };
      const late = new ValueLog();
      const stopLate = createLiveFeed(database, () => T0).watchLiveSession("c2", (s) => late.add(s));
      try {
        await secondWriter.set("sessions/c2", { live: true });
        await late.until(liveSummary, "a live session with no other fields");
      } finally {
        stopLate();
      }
    },
  },
  {
    name: "live feed: broadcast actions arrive, removals and non-records are skipped, stop ends deliveries",
    service: "database",
    async run({ database, secondWriter }) {
      const path = "broadcasts/c1/l1/current";
      const snippet = { action: "code_snippet", code: "print('hi')", language: "python", cursor: "c1.0.0.1" };
      await secondWriter.set(path, snippet);
      const log = new ValueLog();
      const control = new ValueLog();
      const offControl = onValue(ref(database, path), (s) => control.add(s.val()));
      const feed = createLiveFeed(database);
      const stop = feed.watchBroadcast("c1", "l1", (action: BroadcastAction) => log.add(action));
      try {
        await log.until(snippet, "the current action right after subscribing");
        await secondWriter.remove(path);
        await control.until(null, "the removal");
        await secondWriter.set(path, "just text");
        await control.until("just text", "a value that is not a record");
        const video = { action: "step_video", url: "https://example.com/v.mp4", placement: { side: "left" }, cursor: "c1.0.0.2" };
        await secondWriter.set(path, video);
        await log.until({ action: "step_video", url: "https://example.com/v.mp4", cursor: "c1.0.0.2" }, "the next action, placement of the wrong type dropped");
        expectEqual(log.values.length, 2, "deliveries: the removal and the text were skipped");
        stop();
        await secondWriter.set(path, snippet);
        await control.until(snippet, "the write after stop");
        expectEqual(log.values.length, 2, "deliveries after stop");
      } finally {
        stop();
        offControl();
      }
      // A second subscription delivers the current action again; an id that cannot be a key delivers nothing.
      const again = new ValueLog();
      const stopAgain = feed.watchBroadcast("c1", "l1", (a) => again.add(a));
      const unusable: unknown[] = [];
      const stopBad = feed.watchBroadcast("c1", "l.1", (a) => unusable.push(a));
      try {
        await again.until(snippet, "the current action for a new subscription");
        expectEqual(unusable, [], "deliveries for an unusable lesson id");
      } finally {
        stopAgain();
        stopBad();
      }
    },
  },
];

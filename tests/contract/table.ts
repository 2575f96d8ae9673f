// The operations the QLM client performs on Firestore and the Realtime
// Database, each with the values it must store or deliver. The same table runs
// through the real SDK in Node and in a browser engine.

import {
  arrayUnion,
  collection,
  doc,
  type Firestore,
  getDoc,
  getDocs,
  query,
  setDoc,
  Timestamp,
  updateDoc,
  where,
} from "firebase/firestore/lite";
import { type Database, get, onValue, push, ref, remove, serverTimestamp, set, update } from "firebase/database";
import { expectEqual, expectRejects, expectTrue, ValueLog } from "./check.ts";
import { dataLayerCases } from "./data-layer.ts";

/** Someone other than the client writing to the Realtime Database: the admin SDK or the REST API. */
export interface SecondWriter {
  set(path: string, value: unknown): Promise<void>;
  update(path: string, children: Record<string, unknown>): Promise<void>;
  remove(path: string): Promise<void>;
}

export interface ContractEnv {
  firestore: Firestore;
  database: Database;
  secondWriter: SecondWriter;
  clearFirestore(): Promise<void>;
  clearDatabase(): Promise<void>;
}

export interface ContractCase {
  name: string;
  service: "firestore" | "database";
  run(env: ContractEnv): Promise<void>;
}

const later = (t: Timestamp, ms: number) => Timestamp.fromMillis(t.toMillis() + ms);

/** Runs `body` with an onValue subscription at `path`, always unsubscribing afterwards. */
async function watching(db: Database, path: string, body: (log: ValueLog) => Promise<void>): Promise<void> {
  const log = new ValueLog();
  const off = onValue(ref(db, path), (snap) => log.add(snap.val()));
  try {
    await body(log);
  } finally {
    off();
  }
}

const firestoreCases: ContractCase[] = [
  {
    name: "published courses: one equality filter, document-id order, data with id",
    service: "firestore",
    async run({ firestore }) {
      await setDoc(doc(firestore, "courses/c3"), { title: "Three", status: "published", mode: "hybrid", lesson_order: ["b", "a"] });
      await setDoc(doc(firestore, "courses/c1"), { title: "One", status: "published" });
      await setDoc(doc(firestore, "courses/c2"), { title: "Two", status: "draft" });
      await setDoc(doc(firestore, "courses/c1/lessons/l1"), { title: "not a course", status: "published" });
      const snap = await getDocs(query(collection(firestore, "courses"), where("status", "==", "published")));
      expectEqual(
        snap.docs.map((d) => ({ id: d.id, ...d.data() })),
        [
          { id: "c1", title: "One", status: "published" },
          { id: "c3", title: "Three", status: "published", mode: "hybrid", lesson_order: ["b", "a"] },
        ],
        "published courses",
      );
    },
  },
  {
    name: "getDoc of a course and of a missing course",
    service: "firestore",
    async run({ firestore }) {
      await setDoc(doc(firestore, "courses/c1"), { title: "One", status: "draft", id: "stored-id" });
      const found = await getDoc(doc(firestore, "courses/c1"));
      expectTrue(found.exists(), "existing course exists");
      expectEqual({ id: found.id, data: found.data() }, { id: "c1", data: { title: "One", status: "draft", id: "stored-id" } }, "course");
      const missing = await getDoc(doc(firestore, "courses/nope"));
      expectEqual({ exists: missing.exists(), data: missing.data() ?? null }, { exists: false, data: null }, "missing course");
    },
  },
  {
    name: "lessons of a course and timeline of a lesson: only that collection, in document-id order",
    service: "firestore",
    async run({ firestore }) {
      const steps = [
        { step_id: "s1", type: "watch", title: "Look", instructions: "# Hi\n`code`", video: { url: "dQw4w9WgXcQ", placement: "full" } },
        { step_id: "s2", type: "follow_along", starter_code: "print(1)\n" },
      ];
      await setDoc(doc(firestore, "courses/c1/lessons/b"), { title: "B", steps });
      await setDoc(doc(firestore, "courses/c1/lessons/a"), { title: "A", description: "first", steps: [] });
      await setDoc(doc(firestore, "courses/c1/lessons/c"), { title: "C" });
      await setDoc(doc(firestore, "courses/c2/lessons/z"), { title: "other course" });
      await setDoc(doc(firestore, "courses/c1/lessons/b/timeline/t2"), { offset_seconds: 0, action: "layout", mode: "focus_terminal" });
      await setDoc(doc(firestore, "courses/c1/lessons/b/timeline/t1"), { offset_seconds: 5, action: "slide", slide: 2, step_id: "s2" });
      await setDoc(doc(firestore, "courses/c1/lessons/b/timeline/t3"), { offset_seconds: 5.5, action: "navigate_lesson", lessonId: "c" });
      await setDoc(doc(firestore, "courses/c1"), { title: "One", lesson_order: ["b", "a"] });
      // The catalogue reads the course and its lessons at the same time.
      const [course, lessons] = await Promise.all([getDoc(doc(firestore, "courses/c1")), getDocs(collection(firestore, "courses/c1/lessons"))]);
      expectEqual(course.data(), { title: "One", lesson_order: ["b", "a"] }, "course read beside its lessons");
      expectEqual(
        lessons.docs.map((d) => ({ id: d.id, ...d.data() })),
        [
          { id: "a", title: "A", description: "first", steps: [] },
          { id: "b", title: "B", steps },
          { id: "c", title: "C" },
        ],
        "lessons of c1",
      );
      const timeline = await getDocs(collection(firestore, "courses", "c1", "lessons", "b", "timeline"));
      expectEqual(
        timeline.docs.map((d) => d.data()),
        [
          { offset_seconds: 5, action: "slide", slide: 2, step_id: "s2" },
          { offset_seconds: 0, action: "layout", mode: "focus_terminal" },
          { offset_seconds: 5.5, action: "navigate_lesson", lessonId: "c" },
        ],
        "timeline of lesson b",
      );
      expectEqual((await getDocs(collection(firestore, "courses/c9/lessons"))).docs.length, 0, "lessons of a missing course");
    },
  },
  {
    name: "progress: created with client timestamps, read back, touched, listed per user",
    service: "firestore",
    async run({ firestore }) {
      const now = Timestamp.now();
      const progress = doc(firestore, "progress/u1/courses/c1");
      expectEqual((await getDoc(progress)).exists(), false, "no progress before the first visit");
      const created = { enrolled_at: now, last_accessed: now, completed_lessons: [], step_completions: {} };
      await setDoc(progress, created);
      expectEqual((await getDoc(progress)).data(), created, "created progress");
      const touched = later(now, 1500);
      await updateDoc(progress, { last_accessed: touched });
      expectEqual((await getDoc(progress)).data(), { ...created, last_accessed: touched }, "progress after a later visit");
      await setDoc(doc(firestore, "progress/u1/courses/c2"), created);
      await setDoc(doc(firestore, "progress/u2/courses/c1"), created);
      const mine = await getDocs(collection(firestore, "progress", "u1", "courses"));
      expectEqual(mine.docs.map((d) => d.id), ["c1", "c2"], "progress documents of u1");
    },
  },
  {
    name: "markStepComplete twice with a ':' key: one entry with the later time, other entries kept",
    service: "firestore",
    async run({ firestore }) {
      const t0 = Timestamp.fromMillis(Date.UTC(2025, 0, 2, 3, 4, 5, 678));
      const progress = doc(firestore, "progress/u1/courses/c1");
      await setDoc(progress, { enrolled_at: t0, last_accessed: t0, completed_lessons: [], step_completions: {} });
      const t1 = later(t0, 1000);
      const t2 = later(t0, 2000);
      const t3 = later(t0, 3000);
      await updateDoc(progress, { "step_completions.l1:s2": { completed_at: t1, notes: null }, last_accessed: t1 });
      await updateDoc(progress, { "step_completions.l1:s1": { completed_at: t2, notes: null }, last_accessed: t2 });
      await updateDoc(progress, { "step_completions.l1:s1": { completed_at: t3, notes: null }, last_accessed: t3 });
      expectEqual(
        (await getDoc(progress)).data(),
        {
          enrolled_at: t0,
          last_accessed: t3,
          completed_lessons: [],
          step_completions: { "l1:s1": { completed_at: t3, notes: null }, "l1:s2": { completed_at: t1, notes: null } },
        },
        "progress after three completions",
      );
    },
  },
  {
    name: "markLessonComplete twice: arrayUnion keeps one element and earlier ones",
    service: "firestore",
    async run({ firestore }) {
      const t0 = Timestamp.now();
      const progress = doc(firestore, "progress/u1/courses/c1");
      await setDoc(progress, { enrolled_at: t0, last_accessed: t0, completed_lessons: ["l0"], step_completions: {} });
      await updateDoc(progress, { completed_lessons: arrayUnion("l1"), last_accessed: later(t0, 1) });
      await updateDoc(progress, { completed_lessons: arrayUnion("l1"), last_accessed: later(t0, 2) });
      const data = (await getDoc(progress)).data();
      expectEqual(data?.completed_lessons, ["l0", "l1"], "completed lessons");
      expectEqual(data?.last_accessed, later(t0, 2), "last_accessed");
    },
  },
  {
    name: "updateDoc of a missing progress document fails with not-found and creates nothing",
    service: "firestore",
    async run({ firestore }) {
      const progress = doc(firestore, "progress/u9/courses/c1");
      await expectRejects(updateDoc(progress, { "step_completions.l1:s1": { completed_at: Timestamp.now(), notes: null } }), "not-found", "step update");
      await expectRejects(updateDoc(progress, { completed_lessons: arrayUnion("l1") }), "not-found", "lesson update");
      expectEqual((await getDoc(progress)).exists(), false, "document after failed updates");
    },
  },
  {
    name: "every stored value type survives a write and a read",
    service: "firestore",
    async run({ firestore }) {
      const value = {
        text: "héllo ✓",
        empty: "",
        count: 42,
        negative: -7,
        big: 9007199254740991,
        ratio: 0.25,
        whole_double: 3.5,
        yes: true,
        no: false,
        nothing: null,
        when: Timestamp.fromMillis(Date.UTC(2024, 4, 1, 10, 0, 0, 123)),
        map: { nested: { deeper: [1, "two", { three: 3 }] } },
        list: ["a", 1, true, null, { k: "v" }],
        empty_map: {},
        empty_list: [],
      };
      await setDoc(doc(firestore, "courses/types"), value);
      expectEqual((await getDoc(doc(firestore, "courses/types"))).data(), value, "document read by id");
      const byQuery = await getDocs(query(collection(firestore, "courses"), where("count", "==", 42)));
      expectEqual(byQuery.docs.map((d) => d.data()), [value], "document read by query");
    },
  },
];

const databaseCases: ContractCase[] = [
  {
    name: "relay node: pending written by the client, completed by another writer, read, removed",
    service: "database",
    async run({ database, secondWriter }) {
      const nonce = crypto.randomUUID();
      const path = `auth_callbacks/${nonce}`;
      await watching(database, path, async (log) => {
        await log.until(null, "the missing relay node");
        await set(ref(database, path), { status: "pending" });
        await log.until({ status: "pending" }, "the pending relay node");
        await secondWriter.set(path, { status: "complete", token: "custom-token-123" });
        await log.until({ status: "complete", token: "custom-token-123" }, "the completed relay node");
        expectEqual((await get(ref(database, path))).val(), { status: "complete", token: "custom-token-123" }, "get of the relay node");
        await remove(ref(database, path));
        await log.until(null, "the removed relay node");
      });
      expectEqual((await get(ref(database, path))).exists(), false, "relay node after removal");
    },
  },
  {
    name: "session node: changes at, below and above the listened path arrive with the right value",
    service: "database",
    async run({ database, secondWriter }) {
      await watching(database, "sessions/c1", async (log) => {
        await log.until(null, "the missing session");
        const live = { live: true, cursor: "c1.0.0.0", activeLessonId: "l1", activeStepId: "s1", stream_id: "abc", started_at: 1700000000000 };
        await secondWriter.set("sessions/c1", live);
        await log.until(live, "session written at its path");
        await secondWriter.set("sessions/c1/cursor", "c1.0.1.0");
        await log.until({ ...live, cursor: "c1.0.1.0" }, "cursor written below");
        await secondWriter.update("sessions/c1", { activeStepId: "s2", stream_id: null });
        const withoutStream = { live: true, cursor: "c1.0.1.0", activeLessonId: "l1", activeStepId: "s2", started_at: 1700000000000 };
        await log.until(withoutStream, "update below removing stream_id");
        await secondWriter.set("sessions", { c1: { live: false, started_at: 5 }, c2: { live: true } });
        await log.until({ live: false, started_at: 5 }, "whole sessions tree replaced above");
        await secondWriter.update("sessions", { "c1/live": true, c3: { live: false } });
        await log.until({ live: true, started_at: 5 }, "multi-path update above");
        await secondWriter.remove("sessions");
        await log.until(null, "sessions removed above");
      });
    },
  },
  {
    name: "broadcast node: each new action replaces the previous one",
    service: "database",
    async run({ database, secondWriter }) {
      const path = "broadcasts/c1/l1/current";
      await watching(database, path, async (log) => {
        await log.until(null, "no broadcast yet");
        const snippet = { action: "code_snippet", code: "print('hi')", language: "python", cursor: "c1.0.0.1" };
        await secondWriter.set(path, snippet);
        await log.until(snippet, "first action");
        const video = { action: "step_video", url: "https://example.com/v.mp4", cursor: "c1.0.0.2" };
        await secondWriter.set(path, video);
        await log.until(video, "second action, with the first one's fields gone");
      });
    },
  },
  {
    name: "question push: generated key, server timestamp stored as a number near now",
    service: "database",
    async run({ database }) {
      const before = Date.now();
      const question = { uid: "anon", displayName: "Student", text: "Why?", pinned: false, upvotes: 0 };
      const first = push(ref(database, "questions/c1/l1"), { ...question, timestamp: serverTimestamp() });
      await first;
      const second = push(ref(database, "questions/c1/l1"), { ...question, text: "And?", timestamp: serverTimestamp() });
      await second;
      const after = Date.now();
      const stored = (await get(ref(database, "questions/c1/l1"))).val() as Record<string, { timestamp: unknown }>;
      expectEqual(Object.keys(stored), [first.key, second.key], "pushed keys, in push order");
      for (const key of [first.key!, second.key!]) {
        const ts = stored[key].timestamp;
        // Same machine, same clock: the server's time lies between the two client readings (1 s slack for rounding).
        expectTrue(typeof ts === "number" && ts >= before - 1000 && ts <= after + 1000, `timestamp ${String(ts)} within [${before}, ${after}]`);
      }
      expectEqual({ ...stored[first.key!], timestamp: 0 }, { ...question, timestamp: 0 }, "first question's fields");
    },
  },
  {
    name: "server timestamps inside an update and nested in a set",
    service: "database",
    async run({ database }) {
      const before = Date.now();
      await set(ref(database, "stamps/a"), { when: serverTimestamp(), nested: { deeper: { when: serverTimestamp() } }, keep: 1 });
      await update(ref(database, "stamps"), { "a/updated": serverTimestamp(), b: { when: serverTimestamp() } });
      const after = Date.now();
      const v = (await get(ref(database, "stamps"))).val();
      const near = (x: unknown) => typeof x === "number" && x >= before - 1000 && x <= after + 1000;
      expectTrue(near(v.a.when) && near(v.a.nested.deeper.when) && near(v.a.updated) && near(v.b.when), `all stamps near now: ${JSON.stringify(v)}`);
      expectEqual(v.a.keep, 1, "untouched sibling");
    },
  },
  {
    name: "onValue of a missing node delivers null first",
    service: "database",
    async run({ database }) {
      await watching(database, "sessions/never-written", async (log) => {
        expectEqual(await log.nextValue("first value of a missing node"), null, "first delivered value");
      });
      expectEqual((await get(ref(database, "sessions/never-written"))).val(), null, "get of a missing node");
    },
  },
];

export const contractCases: ContractCase[] = [...firestoreCases, ...databaseCases, ...dataLayerCases];

/** Clears the service a case uses, then runs it. */
export async function runCase(c: ContractCase, env: ContractEnv): Promise<void> {
  if (c.service === "firestore") await env.clearFirestore();
  else await env.clearDatabase();
  await c.run(env);
}

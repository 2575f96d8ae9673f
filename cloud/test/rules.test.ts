// The cases of cloud/RULES.md, one row each, run through the real SDK against the local
// cloud, which enforces cloud/database.rules.json and cloud/firestore.rules as deployed.

import { randomUUID } from "node:crypto";

import {
  get,
  onValue,
  push,
  ref,
  remove,
  runTransaction,
  serverTimestamp,
  set,
  update,
  type Database,
} from "firebase/database";
import {
  collection,
  collectionGroup,
  deleteDoc,
  doc,
  getDoc,
  getDocs,
  query,
  setDoc,
  Timestamp,
  updateDoc,
  where,
} from "firebase/firestore/lite";
import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { DEMO_ROSTER } from "../../devcloud/seed/roster.ts";
import { enrollmentKey, type StudentAccess } from "../functions/src/enrollment.js";
import { adminAuth, readNode, writeNode } from "./support/admin.ts";
import { newStudentClient, relayTarget, signInByEmailLink, signInWithToken, uniqueEmail, type StudentClient } from "./support/student-client.ts";

// Who asks: each signed-in user has a verified address unless said otherwise, and a roster
// entry as written in ROSTER.
type Who = "signed out" | "student" | "other student" | "stranger" | "unverified" | "full access";

const ROSTER: Partial<Record<Who, { fullAccess?: boolean; courseIds?: string[] }>> = {
  student: { courseIds: ["python-live", "web-self-paced"] },
  "other student": { courseIds: ["git-hybrid"] },
  unverified: { courseIds: ["python-live"] },
  "full access": { fullAccess: true },
};
type Outcome = "allowed" | "denied";

interface Case {
  who: Who;
  does: string;
  expected: Outcome;
  run(client: StudentClient): PromiseLike<unknown>;
}

const clients = new Map<Who, StudentClient>();
const users = new Map<Who, { uid: string; email: string }>();
const uid = (who: Who) => users.get(who)!.uid;
const emailOf = (who: Who) => users.get(who)!.email;

// Nodes the rows work on; each row that needs a particular state makes its own.
const newNonce = () => randomUUID();
const question = (who: Who, changes: Record<string, unknown> = {}) => ({
  uid: uid(who),
  displayName: emailOf(who),
  text: "Why does my loop never end?",
  timestamp: serverTimestamp(),
  pinned: false,
  upvotes: 0,
  ...changes,
});

/**
 * Reads a node both ways the client does, once and by listening; both must agree. One after
 * the other: the SDK loses track of a listen that is stopped from its first value while a
 * get() of the same node is still under way.
 */
async function readBoth(db: Database, path: string): Promise<unknown> {
  const once = await get(ref(db, path)).then(
    (s) => ({ ok: true as const, value: s.val() }),
    (error: unknown) => ({ ok: false as const, error }),
  );
  const listened = await new Promise<{ ok: true; value: unknown } | { ok: false; error: unknown }>((resolve) => {
    const off = onValue(
      ref(db, path),
      (s) => {
        off();
        resolve({ ok: true, value: s.val() });
      },
      (error) => resolve({ ok: false, error }),
    );
  });
  if (once.ok !== listened.ok)
    throw new Error(`get and onValue of ${path} disagree: ${once.ok ? "get allowed" : "get refused"}, ${listened.ok ? "listen allowed" : "listen refused"}`);
  if (!once.ok) throw once.error;
  return once.value;
}

const databaseCases: Case[] = [
  // The relay record's life.
  { who: "signed out", does: "sets auth_callbacks/{uuid} to {status: pending}", expected: "allowed", run: (c) => set(ref(c.database, `auth_callbacks/${newNonce()}`), { status: "pending" }) },
  {
    who: "signed out",
    does: "reads and listens to its pending auth_callbacks/{uuid}",
    expected: "allowed",
    run: async (c) => {
      const nonce = newNonce();
      await set(ref(c.database, `auth_callbacks/${nonce}`), { status: "pending" });
      expect(await readBoth(c.database, `auth_callbacks/${nonce}`)).toEqual({ status: "pending" });
    },
  },
  { who: "student", does: "reads liveness, which holds nothing", expected: "allowed", run: async (c) => expect(await readBoth(c.database, "liveness")).toBeNull() },
  { who: "signed out", does: "reads liveness", expected: "denied", run: (c) => readBoth(c.database, "liveness") },
  { who: "student", does: "sets liveness", expected: "denied", run: (c) => set(ref(c.database, "liveness"), true) },
  { who: "signed out", does: "reads the list auth_callbacks", expected: "denied", run: (c) => readBoth(c.database, "auth_callbacks") },
  { who: "student", does: "reads the list auth_callbacks", expected: "denied", run: (c) => readBoth(c.database, "auth_callbacks") },
  { who: "signed out", does: "sets auth_callbacks/{uuid} to {status: complete, token}", expected: "denied", run: (c) => set(ref(c.database, `auth_callbacks/${newNonce()}`), { status: "complete", token: "x" }) },
  { who: "signed out", does: "sets auth_callbacks/{uuid} to {status: pending, token}", expected: "denied", run: (c) => set(ref(c.database, `auth_callbacks/${newNonce()}`), { status: "pending", token: "x" }) },
  {
    who: "signed out",
    does: "sets {status: pending} over a node the function completed",
    expected: "denied",
    run: async (c) => {
      const nonce = await completedByFunction();
      await set(ref(c.database, `auth_callbacks/${nonce}`), { status: "pending" });
    },
  },
  { who: "signed out", does: "sets auth_callbacks/not-a-uuid", expected: "denied", run: (c) => set(ref(c.database, "auth_callbacks/not-a-uuid"), { status: "pending" }) },
  { who: "signed out", does: "reads auth_callbacks/not-a-uuid", expected: "denied", run: (c) => readBoth(c.database, "auth_callbacks/not-a-uuid") },
  { who: "signed out", does: "sets a version-1 UUID as nonce", expected: "denied", run: (c) => set(ref(c.database, "auth_callbacks/0f8fad5b-d9cb-169f-a165-70867728950e"), { status: "pending" }) },
  {
    who: "signed out",
    does: "runs a transaction that makes its node pending",
    expected: "allowed",
    run: (c) => runTransaction(ref(c.database, `auth_callbacks/${newNonce()}`), () => ({ status: "pending" })),
  },
  { who: "signed out", does: "removes a pending auth_callbacks/{uuid}", expected: "denied", run: async (c) => remove(ref(c.database, `auth_callbacks/${await pendingByServer()}`)) },
  { who: "student", does: "removes its completed auth_callbacks/{uuid} after signing in", expected: "allowed", run: async (c) => remove(ref(c.database, `auth_callbacks/${await completedByFunction()}`)) },

  // Live classes: read by the course's own students, written by the live-control side only.
  ...(["sessions/python-live", "broadcasts/python-live/py-variables/current"] as const).flatMap((path): Case[] => [
    { who: "signed out", does: `reads ${path}`, expected: "denied", run: (c) => readBoth(c.database, path) },
    { who: "student", does: `reads ${path}`, expected: "allowed", run: (c) => readBoth(c.database, path) },
    { who: "other student", does: `reads ${path}`, expected: "denied", run: (c) => readBoth(c.database, path) },
    { who: "stranger", does: `reads ${path}`, expected: "denied", run: (c) => readBoth(c.database, path) },
    { who: "unverified", does: `reads ${path}`, expected: "denied", run: (c) => readBoth(c.database, path) },
    { who: "full access", does: `reads ${path}`, expected: "allowed", run: (c) => readBoth(c.database, path) },
  ]),
  { who: "other student", does: "reads sessions/git-hybrid", expected: "allowed", run: (c) => readBoth(c.database, "sessions/git-hybrid") },
  { who: "student", does: "reads all sessions at once", expected: "denied", run: (c) => readBoth(c.database, "sessions") },
  { who: "full access", does: "reads all broadcasts at once", expected: "denied", run: (c) => readBoth(c.database, "broadcasts") },
  { who: "student", does: "sets sessions/python-live/live", expected: "denied", run: (c) => set(ref(c.database, "sessions/python-live/live"), false) },
  { who: "student", does: "updates sessions/python-live", expected: "denied", run: (c) => update(ref(c.database, "sessions/python-live"), { cursor: "python-live.1.0.0" }) },
  { who: "student", does: "runs a transaction on sessions/python-live", expected: "denied", run: (c) => runTransaction(ref(c.database, "sessions/python-live/live"), () => false) },
  { who: "student", does: "sets broadcasts/python-live/py-variables/current", expected: "denied", run: (c) => set(ref(c.database, "broadcasts/python-live/py-variables/current"), { action: "layout" }) },

  // Questions: new records of exactly the QuestionRecord shape, never read back.
  { who: "student", does: "pushes a well-formed question with its own uid", expected: "allowed", run: (c) => push(ref(c.database, "questions/python-live/py-variables"), question("student")) },
  { who: "student", does: "pushes a question with another student's uid", expected: "denied", run: (c) => push(ref(c.database, "questions/python-live/py-variables"), question("student", { uid: uid("other student") })) },
  { who: "student", does: 'pushes a question with uid "anon"', expected: "denied", run: (c) => push(ref(c.database, "questions/python-live/py-variables"), question("student", { uid: "anon" })) },
  { who: "student", does: "pushes a question with a seventh field", expected: "denied", run: (c) => push(ref(c.database, "questions/python-live/py-variables"), question("student", { extra: 1 })) },
  { who: "student", does: "pushes a question with pinned true", expected: "denied", run: (c) => push(ref(c.database, "questions/python-live/py-variables"), question("student", { pinned: true })) },
  { who: "student", does: "pushes a question with 5 upvotes", expected: "denied", run: (c) => push(ref(c.database, "questions/python-live/py-variables"), question("student", { upvotes: 5 })) },
  { who: "student", does: "pushes a question with a client-chosen timestamp", expected: "denied", run: (c) => push(ref(c.database, "questions/python-live/py-variables"), question("student", { timestamp: Date.now() - 60_000 })) },
  { who: "student", does: "pushes a question under another displayName", expected: "denied", run: (c) => push(ref(c.database, "questions/python-live/py-variables"), question("student", { displayName: "Teacher" })) },
  { who: "student", does: "pushes an empty question", expected: "denied", run: (c) => push(ref(c.database, "questions/python-live/py-variables"), question("student", { text: "" })) },
  {
    who: "student",
    does: "overwrites its own question",
    expected: "denied",
    run: async (c) => {
      const posted = await push(ref(c.database, "questions/python-live/py-variables"), question("student"));
      await set(posted, question("student", { text: "changed" }));
    },
  },
  {
    who: "student",
    does: "removes its own question",
    expected: "denied",
    run: async (c) => remove(await push(ref(c.database, "questions/python-live/py-variables"), question("student"))),
  },
  {
    who: "signed out",
    does: "pushes a question",
    expected: "denied",
    run: (c) => push(ref(c.database, "questions/python-live/py-variables"), { uid: "anon", displayName: "Student", text: "hi", timestamp: serverTimestamp(), pinned: false, upvotes: 0 }),
  },
  { who: "student", does: "reads questions/python-live/py-variables", expected: "denied", run: (c) => readBoth(c.database, "questions/python-live/py-variables") },

  // The roster.
  { who: "student", does: "reads its own roster entry", expected: "denied", run: (c) => readBoth(c.database, "enrollments/student@example,com") },
  { who: "student", does: "reads the roster", expected: "denied", run: (c) => readBoth(c.database, "enrollments") },
  { who: "stranger", does: "writes itself into the roster", expected: "denied", run: (c) => set(ref(c.database, `enrollments/${enrollmentKey(emailOf("stranger"))}`), { fullAccess: true }) },
  { who: "student", does: "reads its own course_access copy", expected: "denied", run: (c) => readBoth(c.database, `course_access/${enrollmentKey(emailOf("student"))}`) },
  { who: "stranger", does: "writes itself a course_access copy", expected: "denied", run: (c) => set(ref(c.database, `course_access/${enrollmentKey(emailOf("stranger"))}`), { fullAccess: true }) },
];

const publishedCourses = (c: StudentClient) => query(collection(c.firestore, "courses"), where("status", "==", "published"));
const progress = () => ({ enrolled_at: Timestamp.now(), last_accessed: Timestamp.now(), completed_lessons: [], step_completions: {} });

const firestoreCases: Case[] = [
  // The catalogue: the published courses for every signed-in user, the rest for each course's students.
  { who: "signed out", does: "reads courses/python-live", expected: "denied", run: (c) => getDoc(doc(c.firestore, "courses/python-live")) },
  { who: "signed out", does: "queries the published courses", expected: "denied", run: (c) => getDocs(publishedCourses(c)) },
  {
    who: "stranger",
    does: "queries the published courses",
    expected: "allowed",
    run: async (c) => expect((await getDocs(publishedCourses(c))).docs.map((d) => d.id)).toEqual(["git-hybrid", "python-live", "web-self-paced"]),
  },
  { who: "stranger", does: "reads the published courses/python-live", expected: "allowed", run: (c) => getDoc(doc(c.firestore, "courses/python-live")) },
  { who: "stranger", does: "queries all courses, unpublished included", expected: "denied", run: (c) => getDocs(collection(c.firestore, "courses")) },
  { who: "stranger", does: "reads the unpublished courses/rust-draft", expected: "denied", run: (c) => getDoc(doc(c.firestore, "courses/rust-draft")) },
  { who: "full access", does: "reads the unpublished courses/rust-draft", expected: "allowed", run: (c) => getDoc(doc(c.firestore, "courses/rust-draft")) },
  ...(
    [
      ["the lessons of python-live", "courses/python-live/lessons"],
      ["the timeline of web-self-paced/html-basics", "courses/web-self-paced/lessons/html-basics/timeline"],
    ] as const
  ).flatMap(([what, path]): Case[] => [
    { who: "signed out", does: `reads ${what}`, expected: "denied", run: (c) => getDocs(collection(c.firestore, path)) },
    { who: "student", does: `reads ${what}`, expected: "allowed", run: (c) => getDocs(collection(c.firestore, path)) },
    { who: "other student", does: `reads ${what}`, expected: "denied", run: (c) => getDocs(collection(c.firestore, path)) },
    { who: "stranger", does: `reads ${what}`, expected: "denied", run: (c) => getDocs(collection(c.firestore, path)) },
    { who: "unverified", does: `reads ${what}`, expected: "denied", run: (c) => getDocs(collection(c.firestore, path)) },
    { who: "full access", does: `reads ${what}`, expected: "allowed", run: (c) => getDocs(collection(c.firestore, path)) },
  ]),
  { who: "student", does: "reads one lesson of python-live", expected: "allowed", run: (c) => getDoc(doc(c.firestore, "courses/python-live/lessons/py-variables")) },
  { who: "other student", does: "reads one lesson of python-live", expected: "denied", run: (c) => getDoc(doc(c.firestore, "courses/python-live/lessons/py-variables")) },
  { who: "other student", does: "reads the lessons of git-hybrid", expected: "allowed", run: (c) => getDocs(collection(c.firestore, "courses/git-hybrid/lessons")) },
  { who: "student", does: "queries the lessons of every course (a collection group)", expected: "denied", run: (c) => getDocs(collectionGroup(c.firestore, "lessons")) },
  { who: "student", does: "writes courses/python-live", expected: "denied", run: (c) => updateDoc(doc(c.firestore, "courses/python-live"), { title: "Mine now" }) },
  { who: "student", does: "creates a lesson", expected: "denied", run: (c) => setDoc(doc(c.firestore, "courses/python-live/lessons/extra"), { title: "Extra" }) },
  { who: "full access", does: "deletes a timeline entry", expected: "denied", run: (c) => deleteDoc(doc(c.firestore, "courses/web-self-paced/lessons/html-basics/timeline/t000")) },
  { who: "student", does: "reads its own course_access copy", expected: "denied", run: (c) => getDoc(doc(c.firestore, `course_access/${enrollmentKey(emailOf("student"))}`)) },
  { who: "stranger", does: "writes itself a course_access copy", expected: "denied", run: (c) => setDoc(doc(c.firestore, `course_access/${enrollmentKey(emailOf("stranger"))}`), { fullAccess: true, courses: {} }) },

  // Progress: each student's own only.
  {
    who: "student",
    does: "creates, reads and updates its own progress",
    expected: "allowed",
    run: async (c) => {
      const mine = doc(c.firestore, `progress/${uid("student")}/courses/python-live`);
      await setDoc(mine, progress());
      await updateDoc(mine, { "step_completions.py-variables:welcome": { completed_at: Timestamp.now(), notes: null }, last_accessed: Timestamp.now() });
      expect((await getDoc(mine)).data()?.step_completions).toHaveProperty(["py-variables:welcome"]);
    },
  },
  { who: "student", does: "lists its own course progress", expected: "allowed", run: (c) => getDocs(collection(c.firestore, `progress/${uid("student")}/courses`)) },
  { who: "student", does: "reads another student's progress", expected: "denied", run: (c) => getDoc(doc(c.firestore, `progress/${uid("other student")}/courses/python-live`)) },
  { who: "student", does: "writes another student's progress", expected: "denied", run: (c) => setDoc(doc(c.firestore, `progress/${uid("other student")}/courses/python-live`), progress()) },
  { who: "student", does: "lists another student's course progress", expected: "denied", run: (c) => getDocs(collection(c.firestore, `progress/${uid("other student")}/courses`)) },
  { who: "student", does: "queries progress without the uid constraint", expected: "denied", run: (c) => getDocs(collection(c.firestore, "progress")) },
  { who: "student", does: "queries every student's course progress (a collection group)", expected: "denied", run: (c) => getDocs(collectionGroup(c.firestore, "courses")) },
  { who: "signed out", does: "reads u1's progress", expected: "denied", run: (c) => getDoc(doc(c.firestore, `progress/${uid("student")}/courses/python-live`)) },

  // Nothing else.
  { who: "student", does: "writes a document outside the catalogue and progress", expected: "denied", run: (c) => setDoc(doc(c.firestore, "notes/n1"), { text: "hi" }) },
];

/** A pending node written by the server, as if a desktop client had written it. */
async function pendingByServer(): Promise<string> {
  const nonce = newNonce();
  await writeNode(`auth_callbacks/${nonce}`, { status: "pending" });
  return nonce;
}

/** A node completed by completeRelaySignIn, called as the relay page calls it. */
async function completedByFunction(): Promise<string> {
  const nonce = await pendingByServer();
  const email = uniqueEmail("rules-relay");
  const browser = newStudentClient();
  try {
    await signInByEmailLink(browser, email, relayTarget(nonce, email));
    await browser.call("completeRelaySignIn", { nonce, email });
  } finally {
    await browser.close();
  }
  expect(await readNode(`auth_callbacks/${nonce}`)).toMatchObject({ status: "complete" });
  return nonce;
}

// How the SDK reports a refusal: writes and cancelled listens with the code PERMISSION_DENIED,
// Firestore with permission-denied, while get() and runTransaction() carry only the
// service's text ("Permission denied") or status ("permission_denied").
const REFUSALS = ["PERMISSION_DENIED", "permission-denied", "Permission denied", "permission_denied"];

async function outcome(run: () => PromiseLike<unknown>): Promise<Outcome> {
  try {
    await run();
    return "allowed";
  } catch (error) {
    const { code, message } = error as { code?: string; message?: string };
    if (REFUSALS.includes(code ?? "") || REFUSALS.includes(message ?? "")) return "denied";
    throw error;
  }
}

beforeAll(async () => {
  clients.set("signed out", newStudentClient());
  for (const who of ["student", "other student", "stranger", "unverified", "full access"] as const) {
    const email = uniqueEmail(`rules-${who.replace(" ", "-")}`);
    const user = await adminAuth().createUser({ email, emailVerified: who !== "unverified" });
    users.set(who, { uid: user.uid, email });
    const entry = ROSTER[who];
    if (entry) await writeNode(`enrollments/${enrollmentKey(email)}`, entry);
    const c = newStudentClient();
    await signInWithToken(c, await adminAuth().createCustomToken(user.uid));
    clients.set(who, c);
  }
});

afterAll(async () => {
  await Promise.all([...clients.values()].map((c) => c.close()));
  await Promise.all([...users.values()].map(({ email }) => writeNode(`enrollments/${enrollmentKey(email)}`, null)));
});

const titled = (cases: Case[]) => cases.map((c) => [`${c.who} ${c.does}: ${c.expected}`, c] as const);

describe.each([
  ["Realtime Database rules", databaseCases],
  ["Cloud Firestore rules", firestoreCases],
])("%s", (_name, cases) => {
  it.each(titled(cases))("%s", async (_title, { who, run, expected }) => {
    expect(await outcome(() => run(clients.get(who)!))).toBe(expected);
  });
});

describe("the demo roster", () => {
  const COURSES = ["python-live", "web-self-paced", "git-hybrid", "rust-draft"];

  it.each([...DEMO_ROSTER.map((e) => e.email), "stranger@example.com"])(
    "%s reads the lessons and live class of exactly the courses getStudentAccess opens",
    async (email) => {
      const user = await adminAuth()
        .getUserByEmail(email)
        .catch(() => adminAuth().createUser({ email, emailVerified: true }));
      if (!user.emailVerified) await adminAuth().updateUser(user.uid, { emailVerified: true });
      const c = newStudentClient();
      try {
        await signInWithToken(c, await adminAuth().createCustomToken(user.uid));
        const access = await c.call<StudentAccess>("getStudentAccess");
        const reads = async (course: string) => ({
          lessons: await outcome(() => getDocs(collection(c.firestore, `courses/${course}/lessons`))),
          session: await outcome(() => readBoth(c.database, `sessions/${course}`)),
        });
        const opened = (course: string): Outcome => (access.fullAccess || access.courseIds.includes(course) ? "allowed" : "denied");
        const actual = Object.fromEntries(await Promise.all(COURSES.map(async (course) => [course, await reads(course)])));
        expect(actual).toEqual(Object.fromEntries(COURSES.map((course) => [course, { lessons: opened(course), session: opened(course) }])));
      } finally {
        await c.close();
      }
    },
  );
});

describe("a change of the roster", () => {
  it("opens and closes a course's lessons and live class at once, in both databases", async () => {
    const email = uniqueEmail("rules-roster-change");
    const user = await adminAuth().createUser({ email, emailVerified: true });
    const c = newStudentClient();
    const reads = async () => ({
      lessons: await outcome(() => getDocs(collection(c.firestore, "courses/git-hybrid/lessons"))),
      session: await outcome(() => readBoth(c.database, "sessions/git-hybrid")),
    });
    try {
      await signInWithToken(c, await adminAuth().createCustomToken(user.uid));
      expect(await reads()).toEqual({ lessons: "denied", session: "denied" });
      await writeNode(`enrollments/${enrollmentKey(email)}`, { courseIds: ["git-hybrid"] });
      expect(await reads()).toEqual({ lessons: "allowed", session: "allowed" });
      await writeNode(`enrollments/${enrollmentKey(email)}/courseIds`, ["python-live"]);
      expect(await reads()).toEqual({ lessons: "denied", session: "denied" });
      await writeNode(`enrollments/${enrollmentKey(email)}`, { fullAccess: true });
      expect(await reads()).toEqual({ lessons: "allowed", session: "allowed" });
      await writeNode(`enrollments/${enrollmentKey(email)}`, null);
      expect(await reads()).toEqual({ lessons: "denied", session: "denied" });
    } finally {
      await c.close();
      await writeNode(`enrollments/${enrollmentKey(email)}`, null);
    }
  });
});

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

import { adminAuth, readNode, writeNode } from "./support/admin.ts";
import { newStudentClient, relayTarget, signInByEmailLink, signInWithToken, uniqueEmail, type StudentClient } from "./support/student-client.ts";

type Who = "signed out" | "u1" | "u2";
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

/** Reads a node both ways the client does, once and by listening; both must agree. */
async function readBoth(db: Database, path: string): Promise<unknown> {
  const once = get(ref(db, path)).then(
    (s) => ({ ok: true as const, value: s.val() }),
    (error: unknown) => ({ ok: false as const, error }),
  );
  const listened = new Promise<{ ok: true; value: unknown } | { ok: false; error: unknown }>((resolve) => {
    const off = onValue(
      ref(db, path),
      (s) => {
        off();
        resolve({ ok: true, value: s.val() });
      },
      (error) => resolve({ ok: false, error }),
    );
  });
  const [a, b] = await Promise.all([once, listened]);
  if (a.ok !== b.ok) throw new Error(`get and onValue of ${path} disagree: ${a.ok ? "get allowed" : "get refused"}, ${b.ok ? "listen allowed" : "listen refused"}`);
  if (!a.ok) throw a.error;
  return a.value;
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
  { who: "signed out", does: "reads the list auth_callbacks", expected: "denied", run: (c) => readBoth(c.database, "auth_callbacks") },
  { who: "u1", does: "reads the list auth_callbacks", expected: "denied", run: (c) => readBoth(c.database, "auth_callbacks") },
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
  { who: "u1", does: "removes its completed auth_callbacks/{uuid} after signing in", expected: "allowed", run: async (c) => remove(ref(c.database, `auth_callbacks/${await completedByFunction()}`)) },

  // Live classes: read by students, written by the live-control side only.
  { who: "signed out", does: "reads sessions/python-live", expected: "denied", run: (c) => readBoth(c.database, "sessions/python-live") },
  { who: "signed out", does: "reads broadcasts/python-live/py-variables/current", expected: "denied", run: (c) => readBoth(c.database, "broadcasts/python-live/py-variables/current") },
  { who: "u1", does: "reads sessions/python-live", expected: "allowed", run: (c) => readBoth(c.database, "sessions/python-live") },
  { who: "u1", does: "reads broadcasts/python-live/py-variables/current", expected: "allowed", run: (c) => readBoth(c.database, "broadcasts/python-live/py-variables/current") },
  { who: "u1", does: "sets sessions/python-live/live", expected: "denied", run: (c) => set(ref(c.database, "sessions/python-live/live"), false) },
  { who: "u1", does: "updates sessions/python-live", expected: "denied", run: (c) => update(ref(c.database, "sessions/python-live"), { cursor: "python-live.1.0.0" }) },
  { who: "u1", does: "runs a transaction on sessions/python-live", expected: "denied", run: (c) => runTransaction(ref(c.database, "sessions/python-live/live"), () => false) },
  { who: "u1", does: "sets broadcasts/python-live/py-variables/current", expected: "denied", run: (c) => set(ref(c.database, "broadcasts/python-live/py-variables/current"), { action: "layout" }) },

  // Questions: new records of exactly the QuestionRecord shape, never read back.
  { who: "u1", does: "pushes a well-formed question with its own uid", expected: "allowed", run: (c) => push(ref(c.database, "questions/python-live/py-variables"), question("u1")) },
  { who: "u1", does: "pushes a question with u2's uid", expected: "denied", run: (c) => push(ref(c.database, "questions/python-live/py-variables"), question("u1", { uid: uid("u2") })) },
  { who: "u1", does: 'pushes a question with uid "anon"', expected: "denied", run: (c) => push(ref(c.database, "questions/python-live/py-variables"), question("u1", { uid: "anon" })) },
  { who: "u1", does: "pushes a question with a seventh field", expected: "denied", run: (c) => push(ref(c.database, "questions/python-live/py-variables"), question("u1", { extra: 1 })) },
  { who: "u1", does: "pushes a question with pinned true", expected: "denied", run: (c) => push(ref(c.database, "questions/python-live/py-variables"), question("u1", { pinned: true })) },
  { who: "u1", does: "pushes a question with 5 upvotes", expected: "denied", run: (c) => push(ref(c.database, "questions/python-live/py-variables"), question("u1", { upvotes: 5 })) },
  { who: "u1", does: "pushes a question with a client-chosen timestamp", expected: "denied", run: (c) => push(ref(c.database, "questions/python-live/py-variables"), question("u1", { timestamp: Date.now() })) },
  { who: "u1", does: "pushes a question under another displayName", expected: "denied", run: (c) => push(ref(c.database, "questions/python-live/py-variables"), question("u1", { displayName: "Teacher" })) },
  { who: "u1", does: "pushes an empty question", expected: "denied", run: (c) => push(ref(c.database, "questions/python-live/py-variables"), question("u1", { text: "" })) },
  {
    who: "u1",
    does: "overwrites its own question",
    expected: "denied",
    run: async (c) => {
      const posted = await push(ref(c.database, "questions/python-live/py-variables"), question("u1"));
      await set(posted, question("u1", { text: "changed" }));
    },
  },
  {
    who: "u1",
    does: "removes its own question",
    expected: "denied",
    run: async (c) => remove(await push(ref(c.database, "questions/python-live/py-variables"), question("u1"))),
  },
  {
    who: "signed out",
    does: "pushes a question",
    expected: "denied",
    run: (c) => push(ref(c.database, "questions/python-live/py-variables"), { uid: "anon", displayName: "Student", text: "hi", timestamp: serverTimestamp(), pinned: false, upvotes: 0 }),
  },
  { who: "u1", does: "reads questions/python-live/py-variables", expected: "denied", run: (c) => readBoth(c.database, "questions/python-live/py-variables") },

  // The roster.
  { who: "u1", does: "reads its own roster entry", expected: "denied", run: (c) => readBoth(c.database, "enrollments/student@example,com") },
  { who: "u1", does: "reads the roster", expected: "denied", run: (c) => readBoth(c.database, "enrollments") },
  { who: "u1", does: "writes itself into the roster", expected: "denied", run: (c) => set(ref(c.database, `enrollments/x@example,com`), { fullAccess: true }) },
];

const progress = () => ({ enrolled_at: Timestamp.now(), last_accessed: Timestamp.now(), completed_lessons: [], step_completions: {} });

const firestoreCases: Case[] = [
  // The catalogue.
  { who: "signed out", does: "reads courses/python-live", expected: "denied", run: (c) => getDoc(doc(c.firestore, "courses/python-live")) },
  { who: "signed out", does: "queries the published courses", expected: "denied", run: (c) => getDocs(query(collection(c.firestore, "courses"), where("status", "==", "published"))) },
  { who: "signed out", does: "reads the lessons of python-live", expected: "denied", run: (c) => getDocs(collection(c.firestore, "courses/python-live/lessons")) },
  { who: "signed out", does: "reads the timeline of web-self-paced/html-basics", expected: "denied", run: (c) => getDocs(collection(c.firestore, "courses/web-self-paced/lessons/html-basics/timeline")) },
  {
    who: "u1",
    does: "queries the published courses",
    expected: "allowed",
    run: async (c) => {
      const found = await getDocs(query(collection(c.firestore, "courses"), where("status", "==", "published")));
      expect(found.docs.map((d) => d.id)).toEqual(["git-hybrid", "python-live", "web-self-paced"]);
    },
  },
  { who: "u1", does: "reads courses/python-live", expected: "allowed", run: (c) => getDoc(doc(c.firestore, "courses/python-live")) },
  { who: "u1", does: "reads the lessons of python-live", expected: "allowed", run: (c) => getDocs(collection(c.firestore, "courses/python-live/lessons")) },
  { who: "u1", does: "reads the timeline of web-self-paced/html-basics", expected: "allowed", run: (c) => getDocs(collection(c.firestore, "courses/web-self-paced/lessons/html-basics/timeline")) },
  { who: "u1", does: "writes courses/python-live", expected: "denied", run: (c) => updateDoc(doc(c.firestore, "courses/python-live"), { title: "Mine now" }) },
  { who: "u1", does: "creates a lesson", expected: "denied", run: (c) => setDoc(doc(c.firestore, "courses/python-live/lessons/extra"), { title: "Extra" }) },
  { who: "u1", does: "deletes a timeline entry", expected: "denied", run: (c) => deleteDoc(doc(c.firestore, "courses/web-self-paced/lessons/html-basics/timeline/t000")) },

  // Progress: each student's own only.
  {
    who: "u1",
    does: "creates, reads and updates its own progress",
    expected: "allowed",
    run: async (c) => {
      const mine = doc(c.firestore, `progress/${uid("u1")}/courses/python-live`);
      await setDoc(mine, progress());
      await updateDoc(mine, { "step_completions.py-variables:welcome": { completed_at: Timestamp.now(), notes: null }, last_accessed: Timestamp.now() });
      expect((await getDoc(mine)).data()?.step_completions).toHaveProperty(["py-variables:welcome"]);
    },
  },
  { who: "u1", does: "lists its own course progress", expected: "allowed", run: (c) => getDocs(collection(c.firestore, `progress/${uid("u1")}/courses`)) },
  { who: "u1", does: "reads u2's progress", expected: "denied", run: (c) => getDoc(doc(c.firestore, `progress/${uid("u2")}/courses/python-live`)) },
  { who: "u1", does: "writes u2's progress", expected: "denied", run: (c) => setDoc(doc(c.firestore, `progress/${uid("u2")}/courses/python-live`), progress()) },
  { who: "u1", does: "lists u2's course progress", expected: "denied", run: (c) => getDocs(collection(c.firestore, `progress/${uid("u2")}/courses`)) },
  { who: "u1", does: "queries progress without the uid constraint", expected: "denied", run: (c) => getDocs(collection(c.firestore, "progress")) },
  { who: "u1", does: "queries every student's course progress (a collection group)", expected: "denied", run: (c) => getDocs(collectionGroup(c.firestore, "courses")) },
  { who: "signed out", does: "reads u1's progress", expected: "denied", run: (c) => getDoc(doc(c.firestore, `progress/${uid("u1")}/courses/python-live`)) },

  // Nothing else.
  { who: "u1", does: "writes a document outside the catalogue and progress", expected: "denied", run: (c) => setDoc(doc(c.firestore, "notes/n1"), { text: "hi" }) },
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
  for (const who of ["u1", "u2"] as const) {
    const email = uniqueEmail(`rules-${who}`);
    const user = await adminAuth().createUser({ email, emailVerified: true });
    users.set(who, { uid: user.uid, email });
    const c = newStudentClient();
    await signInWithToken(c, await adminAuth().createCustomToken(user.uid));
    clients.set(who, c);
  }
});

afterAll(async () => {
  await Promise.all([...clients.values()].map((c) => c.close()));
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

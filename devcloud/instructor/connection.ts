// The console's access to the cloud: firebase-admin, which has the admin access the instructor's
// side needs, on the local cloud (its emulator connections) or on a real project (the service
// account of GOOGLE_APPLICATION_CREDENTIALS). Reads the course catalogue and the session and
// broadcast nodes; writes only through `update`, one multi-path update at a time.

import type { app as adminApp } from "firebase-admin";
import { DATABASE_NAMESPACE, DATABASE_PORT, FIRESTORE_PORT, HOST, PROJECT_ID } from "../config.ts";
import { withTimeout } from "../../model/with-timeout.ts";
import { localAdminFirestoreSettings } from "../firestore/admin-settings.ts";
import type { Connection } from "./arguments.ts";
import { InstructorError } from "./errors.ts";
import type { Updates } from "./updates.ts";

export interface CloudAccess {
  /** The course document's data (null when absent) and its lesson documents. */
  readCourse(courseId: string): Promise<{ course: unknown; lessons: { id: string; data: unknown }[] }>;
  /** A Realtime Database node's value, null when absent. */
  read(path: string): Promise<unknown>;
  update(updates: Updates): Promise<void>;
  close(): Promise<void>;
}

/** Where the local services answer; tests point these at services on free ports. */
export interface LocalAddresses {
  firestoreHost: string;
  databaseHost: string;
}

export const LOCAL_ADDRESSES: LocalAddresses = { firestoreHost: `${HOST}:${FIRESTORE_PORT}`, databaseHost: `${HOST}:${DATABASE_PORT}` };

// Long enough for a slow link to a real project, short enough that a dead one is reported.
const ANSWER_TIMEOUT_MS = 20_000;

let appCount = 0;

export async function connect(connection: Connection, local: LocalAddresses = LOCAL_ADDRESSES): Promise<CloudAccess> {
  const name = `instructor-${process.pid}-${++appCount}`;
  // Loaded here, not at the top: it takes seconds, which --help and a bad command line need not wait.
  const { default: admin } = await import("firebase-admin");
  let app: adminApp.App;
  let where: string;
  if (connection.kind === "local") {
    await assertLocalCloudAnswers(local);
    app = admin.initializeApp({ projectId: PROJECT_ID, databaseURL: `http://${local.databaseHost}?ns=${DATABASE_NAMESPACE}` }, name);
    const [dbHost, dbPort] = splitHost(local.databaseHost);
    // The emulator connection signs the database in with the admin credential "owner".
    admin.database(app).useEmulator(dbHost, dbPort);
    admin.firestore(app).settings({ ...localAdminFirestoreSettings(PROJECT_ID), host: local.firestoreHost, ssl: false });
    where = "the local cloud";
  } else {
    app = admin.initializeApp(
      { credential: admin.credential.applicationDefault(), projectId: connection.projectId, databaseURL: connection.databaseUrl },
      name,
    );
    where = `the project ${connection.projectId}`;
  }
  const database = admin.database(app);
  const firestore = admin.firestore(app);
  const answered = <T>(what: string, work: Promise<T>) =>
    withTimeout(work, ANSWER_TIMEOUT_MS, () => new InstructorError(`${what} on ${where} got no answer within ${ANSWER_TIMEOUT_MS / 1000} s.`));

  return {
    async readCourse(courseId) {
      const course = firestore.collection("courses").doc(courseId);
      const [doc, lessons] = await answered(
        `Reading the course ${courseId}`,
        Promise.all([course.get(), course.collection("lessons").get()]),
      );
      return { course: doc.exists ? doc.data() : null, lessons: lessons.docs.map((d) => ({ id: d.id, data: d.data() })) };
    },
    async read(path) {
      return (await answered(`Reading ${path}`, database.ref(path).get())).val();
    },
    async update(updates) {
      await answered("Writing the class", database.ref().update(updates));
    },
    async close() {
      await app.delete();
    },
  };
}

function splitHost(host: string): [string, number] {
  const colon = host.lastIndexOf(":");
  return [host.slice(0, colon), Number(host.slice(colon + 1))];
}

/** Without this a stopped local cloud would make the SDK retry forever in silence. */
async function assertLocalCloudAnswers(local: LocalAddresses): Promise<void> {
  const probes = [
    ["Firestore", `http://${local.firestoreHost}/`],
    ["Realtime Database", `http://${local.databaseHost}/.json?ns=${DATABASE_NAMESPACE}&shallow=true`],
  ] as const;
  for (const [service, url] of probes) {
    const ok = await fetch(url, { headers: { authorization: "Bearer owner" }, signal: AbortSignal.timeout(5_000) }).then(
      (r) => r.ok,
      () => false,
    );
    if (!ok) {
      throw new InstructorError(
        `The local cloud's ${service} does not answer at ${url.split("/.json")[0]}. Start the local cloud first: scripts/run.sh or npm run cloud:start.`,
      );
    }
  }
}

// The local cloud's controls for tests, on the site server: faults a journey produces on demand.
//
//   POST /local-cloud/network-cut?ms=N
//        drops every student's connection to the Realtime Database and refuses them and their
//        Firestore and Functions requests for N ms (the cloud's own side keeps working);
//   POST /local-cloud/silent-cut?ms=N
//        for N ms answers nothing and sends nothing to the students, keeping their connections
//        open and taking new ones without a word; what was held then flows;
//   POST /local-cloud/cuts-end
//        ends any cut now;
//   GET  /local-cloud/listeners
//        how many listens the students' open Realtime Database connections hold ({listeners});
//   POST /local-cloud/course-access?email=E&course=C&open=false|true
//        takes course C out of E's roster entry (or puts it back), as the instructor's side
//        would; the access copies follow, and every open listen is judged again, so a student
//        listening to that course is refused at once.

import { enrollmentKey, ENROLLMENTS_PATH, studentAccessFromRoster } from "../cloud/functions/src/enrollment.js";
import type { ClientGate } from "./client-gate.ts";
import type { Database } from "./rtdb/database.ts";

export const NETWORK_CUT_PATH = "/local-cloud/network-cut";
export const SILENT_CUT_PATH = "/local-cloud/silent-cut";
export const CUTS_END_PATH = "/local-cloud/cuts-end";
export const LISTENERS_PATH = "/local-cloud/listeners";
export const COURSE_ACCESS_CONTROL_PATH = "/local-cloud/course-access";

export interface ControlTargets {
  gate: ClientGate;
  database: Database;
  /** The listens the students' open connections hold now. */
  clientListens(): number;
}

export interface ControlAnswer {
  status: number;
  body: unknown;
}

const CONTROLS: Record<string, { method: "GET" | "POST"; run(url: URL, targets: ControlTargets): ControlAnswer }> = {
  [NETWORK_CUT_PATH]: { method: "POST", run: (url, { gate }) => ({ status: 200, body: { until: gate.cut(cutLength(url)) } }) },
  [SILENT_CUT_PATH]: { method: "POST", run: (url, { gate }) => ({ status: 200, body: { until: gate.cutSilently(cutLength(url)) } }) },
  [CUTS_END_PATH]: {
    method: "POST",
    run: (_url, { gate }) => {
      gate.endCuts();
      return { status: 200, body: {} };
    },
  },
  [LISTENERS_PATH]: { method: "GET", run: (_url, { clientListens }) => ({ status: 200, body: { listeners: clientListens() } }) },
  [COURSE_ACCESS_CONTROL_PATH]: { method: "POST", run: (url, targets) => courseAccess(url, targets) },
};

/** The answer to a control request, or null when `url` names no control. */
export function handleControl(method: string, url: URL, targets: ControlTargets): ControlAnswer | null {
  const control = Object.hasOwn(CONTROLS, url.pathname) ? CONTROLS[url.pathname] : undefined;
  if (!control) return null;
  if (method !== control.method) return { status: 405, body: { error: `This control is a ${control.method} request` } };
  try {
    return control.run(url, targets);
  } catch (error) {
    return { status: 400, body: { error: error instanceof Error ? error.message : String(error) } };
  }
}

function cutLength(url: URL): number {
  const ms = Number(url.searchParams.get("ms"));
  if (!url.searchParams.has("ms") || !Number.isInteger(ms) || ms < 0 || ms > 600_000) {
    throw new Error("ms: the length of the cut, a whole number of milliseconds up to 600000");
  }
  return ms;
}

function courseAccess(url: URL, { database }: ControlTargets): ControlAnswer {
  const email = url.searchParams.get("email") ?? "";
  const course = url.searchParams.get("course") ?? "";
  const open = url.searchParams.get("open");
  if (email === "" || course === "" || (open !== "true" && open !== "false")) {
    throw new Error("email, course and open (true or false) are needed");
  }
  const path = [ENROLLMENTS_PATH, enrollmentKey(email)];
  const entry = database.get(path);
  if (entry === null || typeof entry !== "object" || Array.isArray(entry)) throw new Error(`${email} is not on the roster`);
  // Read as the functions read it: a stored list comes back keyed by index.
  const listed: string[] = studentAccessFromRoster(entry).courseIds;
  const courseIds = open === "true" ? [...new Set([...listed, course])] : listed.filter((id) => id !== course);
  database.set([...path, "courseIds"], courseIds.length > 0 ? courseIds : null);
  database.rejudgeListens();
  return { status: 200, body: { email, courseIds } };
}

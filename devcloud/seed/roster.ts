// Who the local cloud admits. Anyone not listed here signs in but is not enrolled.

import { enrollmentKey } from "../../cloud/functions/src/enrollment.js";
import { HYBRID_COURSE_ID, LIVE_COURSE_ID, SELF_PACED_COURSE_ID, UNPUBLISHED_COURSE_ID } from "./catalogue.ts";

export interface RosterEntry {
  email: string;
  fullAccess?: boolean;
  courseIds?: string[];
}

export const DEMO_ROSTER: readonly RosterEntry[] = [
  // Two published courses and the unpublished one (which the lobby still does not list).
  { email: "student@example.com", courseIds: [LIVE_COURSE_ID, SELF_PACED_COURSE_ID, UNPUBLISHED_COURSE_ID] },
  { email: "admin@example.com", fullAccess: true },
  // Enrolled, but in no course yet.
  { email: "newcomer@example.com", courseIds: [] },
  { email: "hybrid@example.com", courseIds: [HYBRID_COURSE_ID] },
];

/** The roster as stored in the Realtime Database under `enrollments`. */
export function enrollmentNodes(roster: readonly RosterEntry[]): Record<string, { fullAccess?: boolean; courseIds?: string[] }> {
  const nodes: Record<string, { fullAccess?: boolean; courseIds?: string[] }> = {};
  for (const { email, ...access } of roster) {
    const key = enrollmentKey(email);
    if (key in nodes) throw new Error(`The roster lists ${email} twice.`);
    // The database drops empty lists; an enrolled student with no courses still needs a node.
    nodes[key] = { fullAccess: access.fullAccess ?? false, ...(access.courseIds?.length ? { courseIds: access.courseIds } : {}) };
  }
  return nodes;
}

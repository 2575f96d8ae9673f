// The instructor's side of a live class, as journeys need it: session nodes written straight
// into the local Realtime Database with the local cloud's admin access.

import { LOCAL_CLOUD_URLS } from "../devcloud/config.ts";
import { DATABASE_NAMESPACE } from "../devcloud/config.ts";
import { liveNodes } from "../devcloud/seed/live.ts";

// firebase-admin's credential for emulated services: full access, no rules.
const ADMIN = { authorization: "Bearer owner" };

/** Replaces `sessions/{courseId}` (null removes it). */
export async function writeSession(courseId: string, value: unknown): Promise<void> {
  const url = `${LOCAL_CLOUD_URLS.database}/sessions/${encodeURIComponent(courseId)}.json?ns=${DATABASE_NAMESPACE}`;
  const response = await fetch(url, value === null ? { method: "DELETE", headers: ADMIN } : { method: "PUT", headers: ADMIN, body: JSON.stringify(value) });
  if (!response.ok) throw new Error(`Writing the session of ${courseId} answered HTTP ${response.status}: ${await response.text()}`);
}

/** Puts the session node of `courseId` back as the demo data set has it (relative to now). */
export async function restoreSeededSession(courseId: string): Promise<void> {
  await writeSession(courseId, liveNodes(Date.now()).sessions[courseId] ?? null);
}

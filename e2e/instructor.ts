// The instructor's side of a live class, as journeys need it: session and broadcast nodes written
// and questions read straight in the local Realtime Database with the local cloud's admin access.

import { DATABASE_NAMESPACE, LOCAL_CLOUD_URLS } from "../devcloud/config.ts";
import { liveNodes } from "../devcloud/seed/live.ts";

// firebase-admin's credential for emulated services: full access, no rules.
const ADMIN = { authorization: "Bearer owner" };

/** The node's address; each part of `path` is one key. */
const nodeUrl = (path: string) =>
  `${LOCAL_CLOUD_URLS.database}/${path.split("/").map(encodeURIComponent).join("/")}.json?ns=${DATABASE_NAMESPACE}`;

/** Replaces the node at `path` (null removes it). */
async function writeNode(path: string, value: unknown): Promise<void> {
  const init = value === null ? { method: "DELETE", headers: ADMIN } : { method: "PUT", headers: ADMIN, body: JSON.stringify(value) };
  const response = await fetch(nodeUrl(path), init);
  if (!response.ok) throw new Error(`Writing ${path} answered HTTP ${response.status}: ${await response.text()}`);
}

/** Replaces `sessions/{courseId}` (null removes it). */
export async function writeSession(courseId: string, value: unknown): Promise<void> {
  await writeNode(`sessions/${courseId}`, value);
}

/** Replaces `broadcasts/{courseId}/{lessonId}/current`, the instructor's latest action (null removes it). */
export async function writeBroadcast(courseId: string, lessonId: string, action: unknown): Promise<void> {
  await writeNode(`broadcasts/${courseId}/${lessonId}/current`, action);
}

/** Puts the session node of `courseId` back as the demo data set has it (relative to now). */
export async function restoreSeededSession(courseId: string): Promise<void> {
  await writeSession(courseId, liveNodes(Date.now()).sessions[courseId] ?? null);
}

/** Puts every broadcast of `courseId` back as the demo data set has it. */
export async function restoreSeededBroadcasts(courseId: string): Promise<void> {
  await writeNode(`broadcasts/${courseId}`, liveNodes(Date.now()).broadcasts[courseId] ?? null);
}

/** Reads any node, as the instructor's side reads the students' questions. */
export async function readNode(path: string): Promise<unknown> {
  const response = await fetch(nodeUrl(path), { headers: ADMIN });
  if (!response.ok) throw new Error(`Reading ${path} answered HTTP ${response.status}: ${await response.text()}`);
  return response.json();
}

/** Removes the node at `path`. */
export async function removeNode(path: string): Promise<void> {
  await writeNode(path, null);
}

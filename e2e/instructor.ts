// The instructor's side of a live class, as journeys need it: session and broadcast nodes written
// straight into the local Realtime Database with the local cloud's admin access.

import { LOCAL_CLOUD_URLS } from "../devcloud/config.ts";
import { DATABASE_NAMESPACE } from "../devcloud/config.ts";
import { liveNodes } from "../devcloud/seed/live.ts";
import { formatCursor } from "../model/cursor.ts";
import { broadcastPath, courseBroadcastsPath, sessionPath } from "../model/live-nodes.ts";

// firebase-admin's credential for emulated services: full access, no rules.
const ADMIN = { authorization: "Bearer owner" };

/** Replaces the node at `path` (null removes it). */
async function writeNode(path: string, value: unknown): Promise<void> {
  const url = `${LOCAL_CLOUD_URLS.database}/${path}.json?ns=${DATABASE_NAMESPACE}`;
  const response = await fetch(url, value === null ? { method: "DELETE", headers: ADMIN } : { method: "PUT", headers: ADMIN, body: JSON.stringify(value) });
  if (!response.ok) throw new Error(`Writing ${path} answered HTTP ${response.status}: ${await response.text()}`);
}

/** Replaces `sessions/{courseId}` (null removes it). */
export async function writeSession(courseId: string, value: unknown): Promise<void> {
  await writeNode(sessionPath(encodeURIComponent(courseId)), value);
}

/** Replaces `broadcasts/{courseId}/{lessonId}/current`, the instructor's latest action (null removes it). */
export async function writeBroadcast(courseId: string, lessonId: string, action: unknown): Promise<void> {
  await writeNode(broadcastPath(encodeURIComponent(courseId), encodeURIComponent(lessonId)), action);
}

/**
 * Starts or moves the live class of `courseId`: the instructor at lesson.step.action, `lessonIds`
 * being the course's lessons in teaching order; the stream is left out when `stream` is null.
 */
export async function writeLiveSessionAt(
  courseId: string,
  lessonIds: readonly string[],
  at: { lesson: number; step: number; action?: number },
  stream: string | null,
): Promise<void> {
  await writeSession(courseId, {
    live: true,
    cursor: formatCursor(courseId, at.lesson, at.step, at.action ?? 0),
    activeLessonId: lessonIds[at.lesson],
    activeStepId: "",
    ...(stream === null ? {} : { stream_id: stream }),
    started_at: Date.now() - 60_000,
  });
}

/** Puts the session node of `courseId` back as the demo data set has it (relative to now). */
export async function restoreSeededSession(courseId: string): Promise<void> {
  await writeSession(courseId, liveNodes(Date.now()).sessions[courseId] ?? null);
}

/** Puts every broadcast of `courseId` back as the demo data set has it. */
export async function restoreSeededBroadcasts(courseId: string): Promise<void> {
  await writeNode(courseBroadcastsPath(encodeURIComponent(courseId)), liveNodes(Date.now()).broadcasts[courseId] ?? null);
}

/** The questions students escalated in a lesson of `courseId`, as the instructor's side reads them. */
export async function readQuestions(courseId: string, lessonId: string): Promise<Record<string, Record<string, unknown>>> {
  const url = `${LOCAL_CLOUD_URLS.database}/questions/${encodeURIComponent(courseId)}/${encodeURIComponent(lessonId)}.json?ns=${DATABASE_NAMESPACE}`;
  const response = await fetch(url, { headers: ADMIN });
  if (!response.ok) throw new Error(`Reading the questions answered HTTP ${response.status}: ${await response.text()}`);
  return ((await response.json()) as Record<string, Record<string, unknown>> | null) ?? {};
}

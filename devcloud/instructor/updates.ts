// What each instructor command writes, as one multi-path update of the Realtime Database
// (paths from the root; null removes). Only two records are ever touched: the session node
// `sessions/{courseId}` and the broadcast node `broadcasts/{courseId}/{lessonId}/current`.
// Building an update reads nothing and writes nothing, so every refusal comes before any write.

import { formatCursor } from "../../model/cursor.ts";
import { broadcastPath, SESSION_STALE_MS, sessionPath } from "../../model/live-nodes.ts";
import type { BroadcastAction, LiveSession } from "../../model/records.ts";
import { type CourseOutline, describePosition, sessionPosition } from "./course-outline.ts";
import { InstructorError } from "./errors.ts";

export type Updates = Record<string, unknown>;

/** The cursor, active lesson and active step of a position, with the action part at 0. */
function positionFields(outline: CourseOutline, at: { lesson: number; step: number }): Updates {
  const base = sessionPath(outline.courseId);
  const lesson = outline.lessons[at.lesson];
  return {
    [`${base}/cursor`]: formatCursor(outline.courseId, at.lesson, at.step, 0),
    [`${base}/activeLessonId`]: lesson.id,
    // A lesson without steps has no active step.
    [`${base}/activeStepId`]: lesson.steps[at.step]?.step_id ?? null,
  };
}

export function startUpdates(
  outline: CourseOutline,
  at: { lesson: number; step: number },
  options: { startedAt: number; stream?: string },
): Updates {
  const base = sessionPath(outline.courseId);
  const updates: Updates = { [`${base}/live`]: true, [`${base}/started_at`]: options.startedAt, ...positionFields(outline, at) };
  if (options.stream !== undefined) updates[`${base}/stream_id`] = options.stream;
  return updates;
}

/** The class ends; where it was stays in the node, and the students' clients ignore it while not live. */
export function stopUpdates(courseId: string): Updates {
  return { [`${sessionPath(courseId)}/live`]: false };
}

export function moveUpdates(outline: CourseOutline, at: { lesson: number; step: number }): Updates {
  return positionFields(outline, at);
}

/** Why the students' clients would not follow this session, or null when they would. */
export function notLiveReason(session: LiveSession | null, now: number): string | null {
  if (!session) return "has never been started";
  if (!session.live) return "is not live";
  if (session.started_at !== undefined && now - session.started_at > SESSION_STALE_MS) {
    return `started over 12 hours ago (${describeAge(now - session.started_at)}), so students see it as over`;
  }
  return null;
}

function describeAge(ms: number): string {
  const hours = Math.floor(ms / 3_600_000);
  return hours >= 48 ? `${Math.floor(hours / 24)} days` : `${hours} hours`;
}

/**
 * A broadcast action at the class's position: the action goes to the active lesson's broadcast
 * node carrying the cursor one action on, and the session's cursor moves with it.
 */
export function actionUpdates(outline: CourseOutline, session: LiveSession | null, action: BroadcastAction, now: number): Updates {
  const reason = notLiveReason(session, now);
  if (reason) throw new InstructorError(`The class of ${outline.courseId} ${reason}: go live first (start).`);
  const at = sessionPosition(outline, session);
  if (!at) throw new InstructorError(`The class of ${outline.courseId} is at no lesson of the course: move it first (goto LESSON).`);
  const cursor = formatCursor(outline.courseId, at.lesson, at.step, at.action + 1);
  const lessonId = outline.lessons[at.lesson].id;
  return {
    [`${sessionPath(outline.courseId)}/cursor`]: cursor,
    [broadcastPath(outline.courseId, lessonId)]: { ...action, cursor },
  };
}

/** One line on what an update did, for the console's output. */
export function describeSession(outline: CourseOutline, session: LiveSession | null, now: number): string {
  if (!session) return `${outline.courseId}: no class yet`;
  const reason = notLiveReason(session, now);
  const state = reason ? `not live (the class ${reason})` : "live";
  const since = session.started_at !== undefined ? `, started ${new Date(session.started_at).toISOString()}` : "";
  const at = sessionPosition(outline, session);
  const where = at ? `, ${describePosition(outline, at)}, cursor ${formatCursor(outline.courseId, at.lesson, at.step, at.action)}` : "";
  const stream = session.stream_id ? `, stream ${session.stream_id}` : "";
  return `${outline.courseId}: ${state}${since}${where}${stream}`;
}

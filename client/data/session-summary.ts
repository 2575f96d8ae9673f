// What a live session node means to the views: whether the class is running, and where.
import { SESSION_STALE_MS } from "../../model/live-nodes";
import { readLiveSession } from "../../model/records";

export interface LiveSessionSummary {
  /** The node says live and the session is not stale. */
  live: boolean;
  /** The instructor's position; null while not live. */
  cursor: string | null;
  activeLessonId: string | null;
  activeStepId: string | null;
  /** The live stream's YouTube id; absent while not live or when the node has none. */
  stream_id?: string;
  /** Passed on whether or not the class is live; null when the node holds no number there. */
  started_at: number | null;
}

/**
 * Summarises a session node's value (null when the node is absent) at the time `nowMs`. Staleness
 * is judged only here, when a value arrives: a session that passes the limit while its node stays
 * unchanged stays live until the next change.
 */
export function summarizeLiveSession(value: unknown, nowMs: number): LiveSessionSummary {
  const session = readLiveSession(value);
  const startedAt = session?.started_at ?? null;
  // Exactly the limit is not stale yet.
  const stale = startedAt !== null && nowMs - startedAt > SESSION_STALE_MS;
  if (!session?.live || stale) {
    return { live: false, cursor: null, activeLessonId: null, activeStepId: null, started_at: startedAt };
  }
  const summary: LiveSessionSummary = {
    live: true,
    cursor: session.cursor ?? null,
    activeLessonId: session.activeLessonId ?? null,
    activeStepId: session.activeStepId ?? null,
    started_at: startedAt,
  };
  if (session.stream_id !== undefined) summary.stream_id = session.stream_id;
  return summary;
}

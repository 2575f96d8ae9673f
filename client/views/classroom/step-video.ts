// Whether a delivered "step_video" action may show its video.
//
// Every new session summary subscribes to the broadcast node again, and the new subscription
// delivers the instructor's current action once more. When the summary moved the class to
// another step, the cursor rule has just taken the video away; the same "step_video" action
// delivered again must not bring it back in front of the step the class has moved on to.
import { compareCursor, formatCursor, parseCursor } from "../../../model/cursor";
import type { BroadcastAction } from "../../../model/records";

/** The lesson and step of a cursor, at action 0: the action part plays no role. */
function stepOf(cursor: string): string {
  const { lesson, step } = parseCursor(cursor);
  return formatCursor("", lesson, step, 0);
}

/**
 * True for a "step_video" action delivered again (`repeat`) whose cursor lies before the session
 * cursor's step or lesson. A new action, or the same one while the class is still on its step,
 * is applied as ever; so is one without a cursor, which cannot be placed.
 */
export function isStaleStepVideo(action: BroadcastAction, repeat: boolean, sessionCursor: string | null): boolean {
  if (!repeat || action.action !== "step_video") return false;
  if (typeof action.cursor !== "string" || action.cursor === "" || sessionCursor === null) return false;
  return compareCursor(stepOf(action.cursor), stepOf(sessionCursor)) < 0;
}

// Which of the classroom state's transient notices the view shows as a toast.
//
// Every new session summary subscribes to the broadcast node again, and the new subscription
// delivers the instructor's current action once more. Applying it again is right (a dismissed
// snippet comes back), but its notice is not news: the student saw it when the instructor acted.
import type { BroadcastAction } from "../../../model/records";

/** A key that is equal for two deliveries of the same stored action. */
export function actionKey(action: BroadcastAction): string {
  return JSON.stringify(action);
}

/** Whether `action` is the action last applied, delivered again by a new subscription. */
export function isRepeatDelivery(lastKey: string | null, action: BroadcastAction): boolean {
  return lastKey !== null && lastKey === actionKey(action);
}

interface NoticeLike {
  kind: string;
  text: string;
}

/**
 * Whether the notice set while applying a repeated action should stay hidden. A notice that only
 * renews one the toast is already showing (same kind and text) keeps the toast up; any other
 * notice from a repeated action is old news.
 */
export function hidesRepeatedNotice(before: NoticeLike | null, beforeShown: boolean, after: NoticeLike | null): boolean {
  if (after === null || after === before) return false;
  const renewsShown = beforeShown && before !== null && before.kind === after.kind && before.text === after.text;
  return !renewsShown;
}

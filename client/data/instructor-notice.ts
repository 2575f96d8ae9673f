// The instructor notice: a short-lived note of an action the student may want to know of (pushed
// code, a command to run, a resource, a page to open). Every rule about it lives here as plain
// functions; the classroom state owns the one notice and its timers, the classroom model decides
// per visit whether the toast shows it.
//
// Every new session summary subscribes to the broadcast node again, and the new subscription
// delivers the instructor's current action once more. Applying it again is right (a dismissed
// snippet comes back), but its notice is not news: the student saw it when the instructor acted.
import type { BroadcastAction } from "../../model/records";

export type NoticeKind = "resource" | "browser" | "terminal" | "code";

export interface ClassroomNotice {
  kind: NoticeKind;
  text: string;
}

/** How long a notice stays, in milliseconds. */
const NOTICE_MS = 5_000;
const TERMINAL_NOTICE_MS = 8_000;

/** How long a notice of `kind` stays before its timer clears whatever notice is showing. */
export function noticeLifetimeMs(kind: NoticeKind): number {
  return kind === "terminal" ? TERMINAL_NOTICE_MS : NOTICE_MS;
}

/**
 * The notice an action gives, or null. Takes an action already read (fields of the wrong type
 * dropped): nothing is ever opened or run, the notice only says what the instructor did.
 */
export function noticeFor(action: BroadcastAction): ClassroomNotice | null {
  switch (action.action) {
    case "code_snippet":
      // Without a language the sentence closes up rather than keep the gap.
      return { kind: "code", text: action.language ? `Instructor pushed a ${action.language} snippet` : "Instructor pushed a snippet" };
    case "resource":
      return { kind: "resource", text: `New resource: ${action.label ?? ""}` };
    case "browser":
      return { kind: "browser", text: `Open: ${action.url ?? ""}` };
    case "terminal":
      return action.command ? { kind: "terminal", text: `Run: ${action.command}` } : null;
    default:
      return null;
  }
}

/** A key that is equal for two deliveries of the same stored action. */
export function actionKey(action: BroadcastAction): string {
  return JSON.stringify(action);
}

/** Whether `action` is the action last applied, delivered again by a new subscription. */
export function isRepeatDelivery(lastKey: string | null, action: BroadcastAction): boolean {
  return lastKey !== null && lastKey === actionKey(action);
}

/**
 * Whether the notice set while applying a repeated action should stay hidden. A notice that only
 * renews one the toast is already showing (same kind and text) keeps the toast up; any other
 * notice from a repeated action is old news.
 */
export function hidesRepeatedNotice(before: ClassroomNotice | null, beforeShown: boolean, after: ClassroomNotice | null): boolean {
  if (after === null || after === before) return false;
  const renewsShown = beforeShown && before !== null && before.kind === after.kind && before.text === after.text;
  return !renewsShown;
}

/** The notice the toast shows: the current one, unless it is the one hidden. */
export function shownNotice<T>(current: T | null, hidden: T | null): T | null {
  return current !== null && current !== hidden ? current : null;
}

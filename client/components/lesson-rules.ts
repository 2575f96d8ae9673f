// The small rules behind the lesson plan and the step guide, apart from the DOM.

export type StepTypeTone = "teal" | "orange" | "gold";

/** The tone of a step's type badge: watch teal, follow-along orange, anything else gold. */
export function stepTypeTone(type: string | undefined): StepTypeTone {
  if (type === "watch") return "teal";
  if (type === "follow_along") return "orange";
  return "gold";
}

/** The badge's text: the type with its first underscore read as a space (the badge shows it in capitals). */
export function stepTypeLabel(type: string | undefined): string {
  return (type ?? "").replace("_", " ");
}

/** A step button's number: the index + 1 as at least two digits ("01", "10"). */
export function stepNumberLabel(index: number): string {
  return String(index + 1).padStart(2, "0");
}

/** "Step {n} / {total}", with n never past the last step. */
export function stepCounterLabel(viewingStepIndex: number, total: number): string {
  return `Step ${Math.min(viewingStepIndex + 1, total)} / ${total}`;
}

/** The viewed step's index within 0 … last, or -1 when there are no steps. */
export function clampStepIndex(index: number, total: number): number {
  if (total <= 0) return -1;
  return Math.min(Math.max(index, 0), total - 1);
}

export interface LessonAccess {
  allUnlocked?: boolean;
  maxSeenLessonIndex?: number | null;
}

/** Every lesson opens when all are unlocked; otherwise those up to the highest seen, when one is given. */
export function lessonOpenable(index: number, access: LessonAccess): boolean {
  if (access.allUnlocked) return true;
  if (typeof access.maxSeenLessonIndex === "number") return index <= access.maxSeenLessonIndex;
  return true;
}

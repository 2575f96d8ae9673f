// What a screen reader is told when the class changes under the student: the class going live or
// ending, the instructor moving on, the student falling behind into review. The view announces the
// texts politely; the first state the classroom learns is shown, not announced.

export interface ClassMoment {
  /** A session summary has arrived. */
  known: boolean;
  live: boolean;
  liveLesson: number;
  liveStep: number;
  /** The student views an earlier step of the live lesson (the step guide's "Review mode"). */
  reviewing: boolean;
}

export function classAnnouncements(before: ClassMoment, after: ClassMoment): string[] {
  if (!before.known || !after.known) return [];
  if (before.live !== after.live) return [after.live ? "The class is live" : "The class has ended"];
  if (!after.live) return [];
  const texts: string[] = [];
  if (after.liveLesson !== before.liveLesson) {
    texts.push(`Instructor is on lesson ${after.liveLesson + 1}, step ${after.liveStep + 1}`);
  } else if (after.liveStep !== before.liveStep) {
    texts.push(`Instructor is on step ${after.liveStep + 1}`);
  }
  if (after.reviewing && !before.reviewing) texts.push("Review mode");
  return texts;
}

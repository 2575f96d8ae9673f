// What the self-paced player shows and writes for a student's progress: the two percentages, when
// a lesson counts as complete, and the local copy of the progress record after each saved write.
import type { Timestamp } from "firebase/firestore/lite";
import { type CourseProgress, type Lesson, stepKey } from "../../../model/records";

/** The keys of the completed steps; none while there is no progress. */
export function completedKeys(progress: CourseProgress | null | undefined): string[] {
  return progress ? Object.keys(progress.step_completions) : [];
}

/** The ids of the completed lessons; none while there is no progress. */
export function completedLessons(progress: CourseProgress | null | undefined): string[] {
  return progress ? progress.completed_lessons : [];
}

const percent = (part: number, whole: number) => Math.round((part / whole) * 100);

/** The share of the lesson's steps whose key is completed, as a whole percentage (0 without steps). */
export function lessonPercent(lesson: Lesson | null | undefined, keys: readonly string[]): number {
  const steps = lesson?.steps ?? [];
  if (!lesson || steps.length === 0) return 0;
  const done = new Set(keys);
  return percent(steps.filter((step) => done.has(stepKey(lesson.id, step.step_id))).length, steps.length);
}

/**
 * Completed lessons over the course's lesson count, as a whole percentage (0 without lessons). Every
 * recorded id counts, also one whose lesson has since left the course.
 */
export function coursePercent(completed: readonly string[], lessonCount: number): number {
  return lessonCount === 0 ? 0 : percent(completed.length, lessonCount);
}

/** Every step of the lesson has its key among the completed ones. */
export function lessonStepsComplete(lesson: Lesson, keys: readonly string[]): boolean {
  const done = new Set(keys);
  return lesson.steps.every((step) => done.has(stepKey(lesson.id, step.step_id)));
}

/**
 * After a step of `lesson` has been saved as complete (and is in `progress`): whether the lesson
 * must now be written as complete too, which is the case once all its steps are and it is not
 * listed yet.
 */
export function lessonNeedsCompleting(progress: CourseProgress, lesson: Lesson): boolean {
  return lessonStepsComplete(lesson, completedKeys(progress)) && !progress.completed_lessons.includes(lesson.id);
}

/** The local copy with the step recorded complete at `at`. */
export function withStepCompleted(progress: CourseProgress, key: string, at: Timestamp | null): CourseProgress {
  return { ...progress, step_completions: { ...progress.step_completions, [key]: { completed_at: at, notes: null } } };
}

/** The local copy with the lesson listed complete (once). */
export function withLessonCompleted(progress: CourseProgress, lessonId: string): CourseProgress {
  if (progress.completed_lessons.includes(lessonId)) return progress;
  return { ...progress, completed_lessons: [...progress.completed_lessons, lessonId] };
}

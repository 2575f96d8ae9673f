// A course as the instructor moves through it: its lessons in teaching order, the same order the
// students' clients use, so a cursor's lesson and step indexes point at the same lesson and step
// on both sides. Lessons and steps are named by id or by number (1 is the first).

import { teachingOrder } from "../../model/teaching-order.ts";
import { parseCursor } from "../../model/cursor.ts";
import { type LiveSession, readCourse, readLesson, type Lesson } from "../../model/records.ts";
import { InstructorError } from "./errors.ts";

export interface CourseOutline {
  courseId: string;
  title?: string;
  /** In teaching order. */
  lessons: Lesson[];
}

/** Where the class is: lesson and step indexes from 0, and the action within the step. */
export interface Position {
  lesson: number;
  step: number;
  action: number;
}

/** The outline from the stored course document (null when absent) and its lesson documents. */
export function buildOutline(courseId: string, course: unknown, lessons: readonly { id: string; data: unknown }[]): CourseOutline {
  if (course === null || course === undefined) throw new InstructorError(`There is no course ${JSON.stringify(courseId)} in the catalogue.`);
  const record = readCourse(courseId, course);
  const outline: CourseOutline = {
    courseId,
    lessons: teachingOrder(
      record.lesson_order,
      lessons.map((l) => readLesson(l.id, l.data)),
    ),
  };
  if (record.title !== undefined) outline.title = record.title;
  if (outline.lessons.length === 0) throw new InstructorError(`The course ${JSON.stringify(courseId)} has no lessons to teach.`);
  return outline;
}

/** A lesson's index from its id or its number (1 is the first); an id wins over a number. */
export function resolveLesson(outline: CourseOutline, ref: string): number {
  const byId = outline.lessons.findIndex((l) => l.id === ref);
  if (byId >= 0) return byId;
  const index = numberRef(ref, outline.lessons.length);
  if (index !== undefined) return index;
  const known = outline.lessons.map((l, i) => `${i + 1} ${l.id}`).join(", ");
  throw new InstructorError(`The course ${outline.courseId} has no lesson ${JSON.stringify(ref)}. Its lessons: ${known}.`);
}

/** A step's index in a lesson from its `step_id` or its number (1 is the first). */
export function resolveStep(outline: CourseOutline, lessonIndex: number, ref: string): number {
  const lesson = outline.lessons[lessonIndex];
  const byId = lesson.steps.findIndex((s) => s.step_id === ref);
  if (byId >= 0) return byId;
  const index = numberRef(ref, lesson.steps.length);
  if (index !== undefined) return index;
  const known = lesson.steps.map((s, i) => `${i + 1} ${s.step_id}`).join(", ") || "none";
  throw new InstructorError(`The lesson ${lesson.id} has no step ${JSON.stringify(ref)}. Its steps: ${known}.`);
}

function numberRef(ref: string, count: number): number | undefined {
  if (!/^\d+$/.test(ref)) return undefined;
  const n = Number(ref);
  return n >= 1 && n <= count ? n - 1 : undefined;
}

/**
 * Where the stored session says the class is: its cursor when that names this course and a step
 * the outline has; else its active lesson and step ids; else none.
 */
export function sessionPosition(outline: CourseOutline, session: LiveSession | null): Position | null {
  if (!session) return null;
  if (session.cursor !== undefined) {
    const cursor = parseCursor(session.cursor);
    const lesson = outline.lessons[cursor.lesson];
    if (cursor.courseId === outline.courseId && lesson && (cursor.step < lesson.steps.length || cursor.step === 0)) {
      return { lesson: cursor.lesson, step: cursor.step, action: cursor.action };
    }
  }
  const lesson = outline.lessons.findIndex((l) => l.id === session.activeLessonId);
  if (lesson < 0) return null;
  const step = outline.lessons[lesson].steps.findIndex((s) => s.step_id === session.activeStepId);
  return { lesson, step: Math.max(step, 0), action: 0 };
}

/** The step `delta` steps on from `from` (back when negative), across lesson ends; lessons without steps count as one stop. */
export function stepFrom(outline: CourseOutline, from: Position, delta: 1 | -1): { lesson: number; step: number } {
  const stops: { lesson: number; step: number }[] = [];
  outline.lessons.forEach((l, lesson) => {
    for (let step = 0; step < Math.max(l.steps.length, 1); step++) stops.push({ lesson, step });
  });
  const here = stops.findIndex((s) => s.lesson === from.lesson && s.step === from.step);
  const target = stops[here + delta];
  if (here < 0 || !target) {
    throw new InstructorError(delta > 0 ? "The class is at the course's last step already." : "The class is at the course's first step already.");
  }
  return target;
}

/** `lesson 2/3 "Loops", step 1/2 "Counting with for"`, for the console's reports. */
export function describePosition(outline: CourseOutline, at: { lesson: number; step: number }): string {
  const lesson = outline.lessons[at.lesson];
  if (!lesson) return `lesson ${at.lesson + 1} (not in the course)`;
  const lessonPart = `lesson ${at.lesson + 1}/${outline.lessons.length} ${JSON.stringify(lesson.title ?? lesson.id)}`;
  const step = lesson.steps[at.step];
  if (!step) return `${lessonPart}, no steps`;
  return `${lessonPart}, step ${at.step + 1}/${lesson.steps.length} ${JSON.stringify(step.title ?? step.step_id)}`;
}

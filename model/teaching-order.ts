// The order in which a course teaches its lessons.
import type { Lesson } from "./records";

/**
 * Lessons named in `order` first, in that order, then every other lesson in the given (document-id)
 * order. Ids without a lesson are skipped; an id listed twice places its lesson once, at the first
 * place. Lessons are matched by their `id` (a stored `id` field included); should two share one,
 * both go to its place, so no lesson is ever lost.
 */
export function teachingOrder(order: readonly string[], lessons: readonly Lesson[]): Lesson[] {
  const byId = new Map<string, Lesson[]>();
  for (const lesson of lessons) byId.set(lesson.id, [...(byId.get(lesson.id) ?? []), lesson]);
  const placed = new Set<Lesson>();
  const result: Lesson[] = [];
  for (const id of order) {
    for (const lesson of byId.get(id) ?? []) {
      if (!placed.has(lesson)) {
        placed.add(lesson);
        result.push(lesson);
      }
    }
  }
  for (const lesson of lessons) if (!placed.has(lesson)) result.push(lesson);
  return result;
}

// The instructor's position in a course: "{courseId}.{lesson}.{step}.{action}", the last three
// non-negative decimal integers (lesson and step count from 0; the action is a position within
// the step).

export interface CursorPosition {
  courseId: string;
  lesson: number;
  step: number;
  action: number;
}

/**
 * Reads a cursor. Cursors come from the instructor's tools, so a cursor outside the format must not
 * break a view: a missing part, a part that is not a plain decimal integer ("x", "-1", "1e3", " 2")
 * and a number too large to be exact all read as 0, and parts after the fourth are ignored. Reading
 * them as 0 rather than NaN or a negative number keeps every result a valid index, so the views land
 * on the first lesson or step instead of indexing outside their lists, and comparisons stay a total
 * order (NaN would make every comparison false and could lock a student out of every step). It also
 * agrees with the comparison rule, where a missing part counts as 0. A value that is not text at all
 * reads as course "" at 0.0.0.
 */
export function parseCursor(cursor: string): CursorPosition {
  const parts = typeof cursor === "string" ? cursor.split(".") : [];
  return { courseId: parts[0] ?? "", lesson: readIndex(parts[1]), step: readIndex(parts[2]), action: readIndex(parts[3]) };
}

function readIndex(part: string | undefined): number {
  if (part === undefined || !/^\d+$/.test(part)) return 0;
  const n = Number(part);
  return Number.isSafeInteger(n) ? n : 0;
}

/** The cursor of a position: course c1, lesson 2, step 0, action 0 give "c1.2.0.0". */
export function formatCursor(courseId: string, lesson: number, step: number, action: number): string {
  return `${courseId}.${lesson}.${step}.${action}`;
}

/** Negative when `a` is earlier than `b`, 0 when level, positive when later; the course part plays no role. */
export function compareCursor(a: string, b: string): number {
  const x = parseCursor(a);
  const y = parseCursor(b);
  return x.lesson - y.lesson || x.step - y.step || x.action - y.action;
}

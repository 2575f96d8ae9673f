// What a course view tells the lobby it sends the student back to (the history entry's state), and
// the line the lobby makes of it.
import type { Course } from "../../../model/records";

export interface LobbyArrival {
  /** The course whose access ended while the student was in it. */
  accessEnded?: string;
}

export const ACCESS_ENDED_TEXT = "Your access to this course has ended";

/** The line for an arrival, or null; the course is named when the catalogue knows it. */
export function arrivalLine(arrival: unknown, catalogue: readonly Pick<Course, "id" | "title">[] | undefined): string | null {
  if (typeof arrival !== "object" || arrival === null) return null;
  const courseId = (arrival as LobbyArrival).accessEnded;
  if (typeof courseId !== "string") return null;
  const title = catalogue?.find((course) => course.id === courseId)?.title;
  return title ? `${ACCESS_ENDED_TEXT}: ${title}.` : `${ACCESS_ENDED_TEXT}.`;
}

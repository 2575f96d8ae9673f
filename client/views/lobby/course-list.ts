// What the lobby shows for each course, as plain rules: which courses are listed, which are
// watched for a live class, where a card leads and which badge it carries.
import { hasCourseAccess, type StudentAccess } from "../../signin/access";
import type { Course } from "../../../model/records";

/** The published courses the access record opens, in the catalogue's order. */
export function visibleCourses(published: readonly Course[], access: StudentAccess | null): Course[] {
  return published.filter((course) => hasCourseAccess(access, course.id));
}

export const isSelfPaced = (course: Pick<Course, "mode">): boolean => course.mode === "self_paced";

/** Every course but a self-paced one can have a live class: "live", "hybrid" and unknown modes. */
export const watchesSession = (course: Pick<Course, "mode">): boolean => !isSelfPaced(course);

const coursePath = (course: Pick<Course, "id">, view: "learn" | "live") =>
  `/courses/${encodeURIComponent(course.id)}/${view}`;

/** The self-paced player for a self-paced course; the live classroom for every other mode. */
export const cardTarget = (course: Pick<Course, "id" | "mode">): string =>
  coursePath(course, isSelfPaced(course) ? "learn" : "live");

/** Where a hybrid card's "Self-paced" pill leads. */
export const selfPacedTarget = (course: Pick<Course, "id">): string => coursePath(course, "learn");

/** One pill on a course card. */
export type Pill =
  | { kind: "live"; text: "LIVE" | "LIVE — Join" }
  | { kind: "start-learning" }
  | { kind: "self-paced-button" }
  | { kind: "not-started" };

/** The pills at the right of a card, left to right, for the course's mode and live state. */
export function badgePills(mode: string, live: boolean): Pill[] {
  switch (mode) {
    case "self_paced":
      return [{ kind: "start-learning" }];
    case "hybrid":
      return live ? [{ kind: "live", text: "LIVE" }, { kind: "self-paced-button" }] : [{ kind: "self-paced-button" }];
    case "live":
      return [live ? { kind: "live", text: "LIVE — Join" } : { kind: "not-started" }];
    default:
      return [];
  }
}

// The student's access record as the `getStudentAccess` callable returns it, and the rule that
// decides which courses it opens.

export interface StudentAccess {
  /** Absent or anything but true: not enrolled. */
  enrolled?: boolean;
  /** True opens every course. */
  fullAccess?: boolean;
  /** The course ids the student may open; absent means none. */
  courseIds?: string[];
}

/** A course is open when the record grants full access or lists the course's id. */
export function hasCourseAccess(access: StudentAccess | null | undefined, courseId: string): boolean {
  if (!access) return false;
  if (access.fullAccess === true) return true;
  return Array.isArray(access.courseIds) && access.courseIds.includes(courseId);
}

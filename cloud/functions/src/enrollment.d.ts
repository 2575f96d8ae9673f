// Types of enrollment.js for the TypeScript tools of the local cloud that share it.

export interface StudentAccess {
  enrolled: boolean;
  fullAccess: boolean;
  courseIds: string[];
}

export interface CourseAccessRecord {
  fullAccess: boolean;
  courses: Record<string, true>;
}

export declare const ENROLLMENTS_PATH: string;
export declare const COURSE_ACCESS_PATH: string;
export declare function courseAccessRecord(entry: unknown): CourseAccessRecord | null;
export declare function normaliseEmail(email: string): string;
export declare function enrollmentKey(email: string): string;
export declare function verifiedEmailOf(token: unknown): string | null;
export declare function studentAccessFromRoster(entry: unknown): StudentAccess;

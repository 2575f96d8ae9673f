// Where a course's live class lives in the Realtime Database, and how long a class counts as
// running. The instructor's tools write these nodes, the students' clients watch them and the
// journeys drive them, all through these names. Ids go in as given: callers check or encode them.

/** A class started longer ago than this (720 minutes) was left running by mistake: it reads as over. */
export const SESSION_STALE_MS = 720 * 60_000;

/** A course's session node: whether its class is live, since when, and where the instructor is. */
export const sessionPath = (courseId: string) => `sessions/${courseId}`;

/** The broadcasts of every lesson of a course. */
export const courseBroadcastsPath = (courseId: string) => `broadcasts/${courseId}`;

/** The instructor's current action in a lesson. */
export const broadcastPath = (courseId: string, lessonId: string) => `${courseBroadcastsPath(courseId)}/${lessonId}/current`;

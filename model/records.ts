// The records the client keeps in the cloud, and the readers that turn stored values into them.
//
// Course data is written by the instructor's tools, not by this client, so nothing stored is
// trusted to have the right shape. Every reader takes `unknown` and returns a well-formed record:
// a field of the wrong type counts as absent and takes its default, so no view ever throws on a
// badly written document. Readers never throw.
import type { Timestamp } from "firebase/firestore/lite";

// ---- Cloud Firestore ------------------------------------------------------------------------

/** `courses/{courseId}`. */
export interface Course {
  /** The document id, or a stored `id` field, which takes its place. */
  id: string;
  /** Absent: each view shows its own stand-in ("Live Class", "Course", or nothing). */
  title?: string;
  description?: string;
  /** "live", "self_paced", "hybrid" or any other text; "live" when absent. */
  mode: string;
  /** Only "published" courses are listed. */
  status?: string;
  /** Lesson ids in teaching order; empty when absent (lessons then follow document-id order). */
  lesson_order: string[];
}

/** `courses/{courseId}/lessons/{lessonId}`. */
export interface Lesson {
  id: string;
  title?: string;
  description?: string;
  steps: Step[];
}

/** One element of a lesson's `steps`. */
export interface Step {
  /** Unique within the lesson; "" when the stored step has none. */
  step_id: string;
  /** "watch", "follow_along" or another kind; "" when absent (gold badge, empty label). */
  type: string;
  title?: string;
  /** Markdown; "" when absent. */
  instructions: string;
  starter_code?: string;
  /** Absent when the step has no video or its url is blank. */
  video?: StepVideo;
}

export interface StepVideo {
  /** Never blank. */
  url: string;
  /** "full", "overlay" or another text; "overlay" when absent. */
  placement: string;
  poster_url?: string;
}

/** `courses/{courseId}/lessons/{lessonId}/timeline/{entryId}`: one recorded broadcast action. */
export interface TimelineEntry extends BroadcastAction {
  /** Seconds from the start of the recording. */
  offset_seconds: number;
}

/** `progress/{uid}/courses/{courseId}`. */
export interface CourseProgress {
  enrolled_at: Timestamp | null;
  last_accessed: Timestamp | null;
  /** Each id at most once. */
  completed_lessons: string[];
  /** Keyed by `stepKey(lessonId, stepId)`; a key present means the step is complete. */
  step_completions: Record<string, StepCompletion>;
}

export interface StepCompletion {
  completed_at: Timestamp | null;
  /** Always null as this client writes it. */
  notes: string | null;
}

// ---- Realtime Database ----------------------------------------------------------------------

/** `auth_callbacks/{nonce}`: the hand-over point of the relay sign-in. */
export interface AuthCallback {
  status: "pending" | "complete";
  token?: string;
}

/** `sessions/{courseId}`, as read: only the boolean true counts as `live`. */
export interface LiveSession {
  live: boolean;
  cursor?: string;
  activeLessonId?: string;
  activeStepId?: string;
  stream_id?: string;
  /** Milliseconds since the Unix epoch; absent when the node has no number there. */
  started_at?: number;
}

/**
 * The instructor's latest action (`broadcasts/{courseId}/{lessonId}/current`), also the body of a
 * timeline entry. One flat record for every kind, since kinds this client does not know still carry
 * a cursor; which fields a kind uses is listed beside each.
 */
export interface BroadcastAction {
  /** The kind; "" when absent, which like any unknown kind only moves the cursor. */
  action: string;
  cursor?: string;
  /** "slide" */
  slide?: number;
  /** "slide" */
  step_id?: string;
  /** "layout" */
  mode?: string;
  /** "pause" */
  message?: string;
  /** "resource" */
  label?: string;
  /** "resource", "browser", "step_video" */
  url?: string;
  /** "terminal"; never run. */
  command?: string;
  /** "code_snippet" */
  code?: string;
  /** "code_snippet" */
  language?: string;
  /** "step_video" */
  placement?: string;
  /** "step_video" */
  title?: string;
  /** "navigate_lesson" (timelines only) */
  lessonId?: string;
}

/** `questions/{courseId}/{lessonId}/{pushId}`, as the client writes it. */
export interface QuestionRecord {
  uid: string;
  displayName: string;
  text: string;
  /** The database's server-time placeholder when written; milliseconds since the epoch once stored. */
  timestamp: number | object;
  pinned: boolean;
  upvotes: number;
}

// ---- Field readers --------------------------------------------------------------------------

type Fields = Record<string, unknown>;

/** A plain map of fields, or null for anything else (arrays, texts, null, timestamps are not maps here). */
export function asFields(value: unknown): Fields | null {
  if (value === null || typeof value !== "object" || Array.isArray(value)) return null;
  return value as Fields;
}

/** A text field. A finite number is taken as its decimal text (an id or title typed as a number). */
export function readText(value: unknown): string | undefined {
  if (typeof value === "string") return value;
  if (typeof value === "number" && Number.isFinite(value)) return String(value);
  return undefined;
}

/** A number field. A text holding a plain decimal number is taken as that number. */
export function readNumber(value: unknown): number | undefined {
  if (typeof value === "number") return Number.isFinite(value) ? value : undefined;
  if (typeof value === "string" && /^\s*-?(\d+\.?\d*|\.\d+)\s*$/.test(value)) return Number(value);
  return undefined;
}

/** A list of texts, elements read as `readText` reads them; others are left out, and anything but a list is empty. */
export function readTextList(value: unknown): string[] {
  if (!Array.isArray(value)) return [];
  return value.map(readText).filter((item): item is string => item !== undefined);
}

function isTimestamp(value: unknown): value is Timestamp {
  const v = value as Partial<Timestamp> | null;
  return typeof v === "object" && v !== null && typeof v.toMillis === "function" && typeof v.seconds === "number";
}

/** Assigns `value` to `record[key]` only when it is defined, so optional fields stay truly absent. */
function put<T, K extends keyof T>(record: T, key: K, value: T[K] | undefined): void {
  if (value !== undefined) record[key] = value;
}

// ---- Record readers -------------------------------------------------------------------------

/** The id goes first and the stored fields over it: a stored text field `id` takes its place. */
function readId(fields: Fields, documentId: string): string {
  return readText(fields.id) ?? documentId;
}

export function readCourse(documentId: string, data: unknown): Course {
  const f = asFields(data) ?? {};
  const course: Course = { id: readId(f, documentId), mode: readText(f.mode) ?? "live", lesson_order: readTextList(f.lesson_order) };
  put(course, "title", readText(f.title));
  put(course, "description", readText(f.description));
  put(course, "status", readText(f.status));
  return course;
}

export function readLesson(documentId: string, data: unknown): Lesson {
  const f = asFields(data) ?? {};
  // Every element stays in place, even a malformed one: cursors address steps by position.
  const steps = Array.isArray(f.steps) ? f.steps.map(readStep) : [];
  const lesson: Lesson = { id: readId(f, documentId), steps };
  put(lesson, "title", readText(f.title));
  put(lesson, "description", readText(f.description));
  return lesson;
}

export function readStep(value: unknown): Step {
  const f = asFields(value) ?? {};
  const step: Step = { step_id: readText(f.step_id) ?? "", type: readText(f.type) ?? "", instructions: readText(f.instructions) ?? "" };
  put(step, "title", readText(f.title));
  put(step, "starter_code", readText(f.starter_code));
  put(step, "video", readStepVideo(f.video));
  return step;
}

/** A step's video, or undefined when there is none or its url is blank. */
export function readStepVideo(value: unknown): StepVideo | undefined {
  const f = asFields(value);
  const url = f && readText(f.url);
  if (!f || !url || url.trim() === "") return undefined;
  const video: StepVideo = { url, placement: readText(f.placement) ?? "overlay" };
  put(video, "poster_url", readText(f.poster_url));
  return video;
}

/** A broadcast action, or null when the value is not a record at all (nothing to apply). */
export function readBroadcastAction(value: unknown): BroadcastAction | null {
  const f = asFields(value);
  if (!f) return null;
  const action: BroadcastAction = { action: readText(f.action) ?? "" };
  const texts = ["cursor", "step_id", "mode", "message", "label", "url", "command", "code", "language", "placement", "title", "lessonId"] as const;
  for (const key of texts) put(action, key, readText(f[key]));
  put(action, "slide", readNumber(f.slide));
  return action;
}

/**
 * A timeline entry. An entry whose time cannot be read is kept at offset 0 rather than dropped, so
 * a recording never loses an action; a value that is not a record at all reads as an empty action.
 */
export function readTimelineEntry(value: unknown): TimelineEntry {
  const action = readBroadcastAction(value) ?? { action: "" };
  const offset = readNumber(asFields(value)?.offset_seconds) ?? 0;
  return { ...action, offset_seconds: offset };
}

export function readCourseProgress(data: unknown): CourseProgress {
  const f = asFields(data) ?? {};
  const completions: Record<string, StepCompletion> = {};
  // A key that is present marks its step complete, whatever its value looks like.
  for (const [key, value] of Object.entries(asFields(f.step_completions) ?? {})) {
    const entry = asFields(value) ?? {};
    completions[key] = {
      completed_at: isTimestamp(entry.completed_at) ? entry.completed_at : null,
      notes: typeof entry.notes === "string" ? entry.notes : null,
    };
  }
  return {
    enrolled_at: isTimestamp(f.enrolled_at) ? f.enrolled_at : null,
    last_accessed: isTimestamp(f.last_accessed) ? f.last_accessed : null,
    completed_lessons: [...new Set(readTextList(f.completed_lessons))],
    step_completions: completions,
  };
}

/** A session node, or null when the node is absent (or holds no record). */
export function readLiveSession(value: unknown): LiveSession | null {
  const f = asFields(value);
  if (!f) return null;
  const session: LiveSession = { live: f.live === true };
  put(session, "cursor", readText(f.cursor));
  put(session, "activeLessonId", readText(f.activeLessonId));
  put(session, "activeStepId", readText(f.activeStepId));
  put(session, "stream_id", readText(f.stream_id));
  // Only a real number can make a session stale; a text here is not read as one.
  if (typeof f.started_at === "number" && Number.isFinite(f.started_at)) session.started_at = f.started_at;
  return session;
}

/** The key of a completed step in `step_completions`: the lesson id and the step id joined by ":". */
export function stepKey(lessonId: string, stepId: string): string {
  return `${lessonId}:${stepId}`;
}

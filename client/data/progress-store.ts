// Each student's progress in a course, one Firestore document at progress/{uid}/courses/{courseId}.
// Stateless; Firestore's errors reach the caller unchanged and nothing is retried.
import { arrayUnion, doc, FieldPath, type Firestore, getDoc, setDoc, Timestamp, updateDoc } from "firebase/firestore/lite";
import { documentId } from "../../model/paths";
import { type CourseProgress, readCourseProgress, stepKey } from "../../model/records";

export interface ProgressStore {
  /** The progress document, or null when the student has none for the course. */
  getProgress(uid: string, courseId: string): Promise<CourseProgress | null>;
  /** Touches `last_accessed` of the document, creating it on the first visit; returns the record. */
  openProgress(uid: string, courseId: string): Promise<CourseProgress>;
  /** Records the step complete now. Fails with Firestore's not-found when the document is missing. */
  markStepComplete(uid: string, courseId: string, lessonId: string, stepId: string): Promise<void>;
  /** Adds the lesson to `completed_lessons` once. Fails with not-found when the document is missing. */
  markLessonComplete(uid: string, courseId: string, lessonId: string): Promise<void>;
}

/** `now` gives the client time that every write records (a Firestore timestamp). */
export function createProgressStore(db: Firestore, now: () => Timestamp = Timestamp.now): ProgressStore {
  const progressDoc = (uid: string, courseId: string) =>
    doc(db, "progress", documentId("user", uid), "courses", documentId("course", courseId));

  async function getProgress(uid: string, courseId: string): Promise<CourseProgress | null> {
    const snapshot = await getDoc(progressDoc(uid, courseId));
    return snapshot.exists() ? readCourseProgress(snapshot.data()) : null;
  }

  return {
    getProgress,

    async openProgress(uid, courseId) {
      const existing = await getProgress(uid, courseId);
      const time = now();
      if (existing) {
        await updateDoc(progressDoc(uid, courseId), { last_accessed: time });
        return { ...existing, last_accessed: time };
      }
      const created: CourseProgress = { enrolled_at: time, last_accessed: time, completed_lessons: [], step_completions: {} };
      await setDoc(progressDoc(uid, courseId), created);
      return created;
    },

    async markStepComplete(uid, courseId, lessonId, stepId) {
      const time = now();
      // The key as one path segment: the same request as the dotted path "step_completions.{key}"
      // for every id the data model allows, and a stray "." in an id cannot split it.
      await updateDoc(progressDoc(uid, courseId), new FieldPath("step_completions", stepKey(lessonId, stepId)), { completed_at: time, notes: null }, "last_accessed", time);
    },

    async markLessonComplete(uid, courseId, lessonId) {
      await updateDoc(progressDoc(uid, courseId), { completed_lessons: arrayUnion(lessonId), last_accessed: now() });
    },
  };
}

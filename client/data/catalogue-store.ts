// The course catalogue over one Firestore handle: published courses, a course, its lessons in
// teaching order, a lesson's recorded timeline. Stateless: every call reads afresh, and
// Firestore's errors reach the caller unchanged.
import { collection, doc, type Firestore, getDoc, getDocs, query, where } from "firebase/firestore/lite";
import { documentId } from "../../model/paths";
import { type Course, type Lesson, readCourse, readLesson, readTimelineEntry, type TimelineEntry } from "../../model/records";
import { teachingOrder } from "../../model/teaching-order";

export interface Catalogue {
  /** Courses whose `status` is "published", in document-id order. */
  getPublishedCourses(): Promise<Course[]>;
  /** The course, or null when it does not exist. */
  getCourse(courseId: string): Promise<Course | null>;
  /** The course's lessons in teaching order (document-id order for a missing course). */
  getLessons(courseId: string): Promise<Lesson[]>;
  /** The lesson's recorded actions by ascending `offset_seconds`, ties in document-id order. */
  getTimeline(courseId: string, lessonId: string): Promise<TimelineEntry[]>;
}

export function createCatalogue(db: Firestore): Catalogue {
  return {
    async getPublishedCourses() {
      const snapshot = await getDocs(query(collection(db, "courses"), where("status", "==", "published")));
      return snapshot.docs.map((d) => readCourse(d.id, d.data()));
    },

    async getCourse(courseId) {
      const snapshot = await getDoc(doc(db, "courses", documentId("course", courseId)));
      return snapshot.exists() ? readCourse(snapshot.id, snapshot.data()) : null;
    },

    async getLessons(courseId) {
      const id = documentId("course", courseId);
      const [course, lessons] = await Promise.all([getDoc(doc(db, "courses", id)), getDocs(collection(db, "courses", id, "lessons"))]);
      const order = course.exists() ? readCourse(course.id, course.data()).lesson_order : [];
      return teachingOrder(
        order,
        lessons.docs.map((d) => readLesson(d.id, d.data())),
      );
    },

    async getTimeline(courseId, lessonId) {
      const path = collection(db, "courses", documentId("course", courseId), "lessons", documentId("lesson", lessonId), "timeline");
      const snapshot = await getDocs(path);
      return sortTimeline(snapshot.docs.map((d) => readTimelineEntry(d.data())));
    },
  };
}

/** Smallest offset first; the sort is stable, so equal offsets keep the given order. */
export function sortTimeline(entries: readonly TimelineEntry[]): TimelineEntry[] {
  return [...entries].sort((a, b) => a.offset_seconds - b.offset_seconds);
}

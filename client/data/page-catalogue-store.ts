// The catalogue on the page's Firestore handle: what the views import. The Firestore SDK is loaded
// with the first read, so a view's first frame never waits for it.
import type { Catalogue } from "./catalogue-store";
import { loadOnUse } from "./load-on-use";

export type { Catalogue } from "./catalogue-store";

const catalogue = loadOnUse(async () => {
  const [{ createCatalogue }, { firestore }] = await Promise.all([import("./catalogue-store"), import("./firestore")]);
  return createCatalogue(firestore);
});

export const getPublishedCourses: Catalogue["getPublishedCourses"] = async () => (await catalogue()).getPublishedCourses();
export const getCourse: Catalogue["getCourse"] = async (courseId) => (await catalogue()).getCourse(courseId);
export const getLessons: Catalogue["getLessons"] = async (courseId) => (await catalogue()).getLessons(courseId);
export const getTimeline: Catalogue["getTimeline"] = async (courseId, lessonId) => (await catalogue()).getTimeline(courseId, lessonId);

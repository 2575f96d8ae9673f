// The catalogue on the page's Firestore handle: what the views import.
import { createCatalogue } from "./catalogue-store";
import { firestore } from "./firestore";

export type { Catalogue } from "./catalogue-store";

export const { getPublishedCourses, getCourse, getLessons, getTimeline } = createCatalogue(firestore);

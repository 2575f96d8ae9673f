// The progress store on the page's Firestore handle: what the views import.
import { firestore } from "./firestore";
import { createProgressStore } from "./progress-store";

export type { ProgressStore } from "./progress-store";
export { stepKey } from "../../model/records";

export const { getProgress, openProgress, markStepComplete, markLessonComplete } = createProgressStore(firestore);

// Questions a student escalates to the instructor: written once under the course and lesson,
// never read back by this client.
import { push, ref, serverTimestamp } from "firebase/database";
import { database } from "./database";
import { isDatabaseKey } from "../../model/paths";
import type { QuestionRecord } from "../../model/records";

// A "/" in an id would silently file the question somewhere else.
function pathKey(what: string, value: unknown): string {
  if (!isDatabaseKey(value)) throw new Error(`Cannot file a question under the ${what} ${JSON.stringify(value)}`);
  return value;
}

/** The record as written: the server fills in the time, and a new question is neither pinned nor upvoted. */
function questionRecord(uid: string, displayName: string, text: string): QuestionRecord {
  return { uid, displayName, text, timestamp: serverTimestamp(), pinned: false, upvotes: 0 };
}

/**
 * Pushes a question to `questions/{courseId}/{lessonId}` under a new time-ordered key. Resolves
 * once the database has accepted it; rejects when it refuses it or an id cannot be a key.
 */
export async function postQuestion(
  courseId: string,
  lessonId: string,
  uid: string,
  displayName: string,
  text: string,
): Promise<void> {
  const path = `questions/${pathKey("course", courseId)}/${pathKey("lesson", lessonId)}`;
  await push(ref(database, path), questionRecord(uid, displayName, text));
}

// Ids become parts of database paths. An id holding "/" would address another document or node
// (a course id "c1/lessons/l1" names a lesson), so ids are checked before they are put in a path.

/** The id itself, or an error naming what is wrong when it cannot be one part of a Firestore path. */
export function documentId(kind: string, id: string): string {
  if (typeof id !== "string" || id === "" || id.includes("/")) throw new Error(`Invalid ${kind} id: ${JSON.stringify(id)}`);
  return id;
}

/** Whether `id` can be one key of a Realtime Database path (the SDK's own rule for keys). */
export function isDatabaseKey(id: unknown): id is string {
  // eslint-disable-next-line no-control-regex
  return typeof id === "string" && id !== "" && !/[[\].#$/\u0000-\u001F\u007F]/.test(id);
}

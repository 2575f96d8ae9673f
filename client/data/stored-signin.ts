// The signed-in student as the sign-in library keeps them in the page's local storage (see
// auth.ts): the record's key and a reader that tells a record the library could restore a student
// from, without the library; and the mark that says whether a durable copy may exist. The first
// frame (signin/first-route.ts) and the durable copy (durable-signin.ts) read them.

/** The record's key, as the sign-in library names it for the default app. */
export function storedSignInKey(apiKey: string): string {
  return `firebase:authUser:${apiKey}:[DEFAULT]`;
}

/**
 * Where a signed-in student may be besides local storage (durable-signin.ts): "kept" while a
 * durable copy may exist, "local" once there is known to be none. Absent in a data folder of the
 * previous version, whose student, if any, is in IndexedDB.
 */
export const SIGNIN_STORE_KEY = "qlm_signin_store";
export const SIGNIN_STORE_KEPT = "kept";
export const SIGNIN_STORE_LOCAL_ONLY = "local";

/** The parts of a stored student the first frame shows. */
export interface StoredStudent {
  uid: string;
  email: string | null;
}

export type StoredSignIn =
  | { kind: "nobody" }
  | { kind: "student"; student: StoredStudent }
  /** Present but not a record the library could restore a student from. */
  | { kind: "corrupt" };

const isRecord = (value: unknown): value is Record<string, unknown> =>
  typeof value === "object" && value !== null && !Array.isArray(value);

/**
 * Reads the stored record as the library would: a JSON object with a non-empty `uid` and the
 * tokens it refreshes the session with. Anything else cannot restore a student.
 */
export function readStoredSignIn(text: string | null): StoredSignIn {
  if (text === null) return { kind: "nobody" };
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    return { kind: "corrupt" };
  }
  if (!isRecord(value) || typeof value.uid !== "string" || value.uid === "") return { kind: "corrupt" };
  const tokens = value.stsTokenManager;
  if (!isRecord(tokens) || typeof tokens.refreshToken !== "string" || tokens.refreshToken === "") return { kind: "corrupt" };
  if (value.email !== undefined && value.email !== null && typeof value.email !== "string") return { kind: "corrupt" };
  return { kind: "student", student: { uid: value.uid, email: typeof value.email === "string" ? value.email : null } };
}

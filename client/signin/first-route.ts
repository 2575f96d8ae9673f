// What the first frame shows, decided synchronously from the page's local storage before anything
// is drawn: the sign-in library keeps the signed-in student there (see data/auth.ts), in the
// library's own record, so reading it needs neither the library nor a round trip.

/** The record's key, as the sign-in library names it for the default app. */
export function storedSignInKey(apiKey: string): string {
  return `firebase:authUser:${apiKey}:[DEFAULT]`;
}

/** Set once the previous version's IndexedDB store has been moved to local storage (or found absent). */
export const SIGNIN_STORE_MOVED_KEY = "qlm_signin_store";
export const SIGNIN_STORE_MOVED = "local";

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

export interface StartingStorage {
  stored: StoredSignIn;
  /** The previous version's store has been moved, or was found absent, at an earlier start. */
  storeMoved: boolean;
  /** Local storage holds no key at all: a data folder no version has used yet. */
  storageEmpty: boolean;
}

/**
 * - "lobby": a student is stored; the router is drawn at once while the library confirms them.
 * - "sign-in": nobody can be signed in; the sign-in screen is drawn at once.
 * - "move-store": the previous version may have kept a student in IndexedDB, which only an
 *   asynchronous read can tell: the splash shows until the store has been moved.
 */
export type FirstRoute = "lobby" | "sign-in" | "move-store";

export function chooseFirstRoute({ stored, storeMoved, storageEmpty }: StartingStorage): FirstRoute {
  if (stored.kind === "student") return "lobby";
  if (stored.kind === "corrupt") return "sign-in";
  // The previous version wrote local storage as soon as a link was requested (the pending
  // address), so a folder with no key at all has never held a sign-in to move.
  if (storeMoved || storageEmpty) return "sign-in";
  return "move-store";
}

/** Reads the page's local storage and decides; any failure to read it counts as nobody stored. */
export function readFirstRoute(storage: Pick<Storage, "getItem" | "length">, apiKey: string): { route: FirstRoute; stored: StoredSignIn } {
  try {
    const stored = readStoredSignIn(storage.getItem(storedSignInKey(apiKey)));
    const route = chooseFirstRoute({
      stored,
      storeMoved: storage.getItem(SIGNIN_STORE_MOVED_KEY) === SIGNIN_STORE_MOVED,
      storageEmpty: storage.length === 0,
    });
    return { route, stored };
  } catch {
    return { route: "sign-in", stored: { kind: "nobody" } };
  }
}

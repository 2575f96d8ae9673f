// What the first frame shows, decided synchronously from the page's local storage before anything
// is drawn: the sign-in library keeps the signed-in student there (see data/auth.ts), in the
// library's own record, so reading it needs neither the library nor a round trip.
import { readStoredSignIn, SIGNIN_STORE_KEY, SIGNIN_STORE_LOCAL_ONLY, storedSignInKey, type StoredSignIn } from "../data/stored-signin";

export interface StartingStorage {
  stored: StoredSignIn;
  /** Known at an earlier start or sign-out: no student is kept anywhere but in local storage. */
  localOnly: boolean;
  /** Local storage holds no key at all: a data folder no version has used yet. */
  storageEmpty: boolean;
}

/**
 * - "lobby": a student is stored; the router is drawn at once while the library confirms them.
 * - "sign-in": nobody can be signed in; the sign-in screen is drawn at once.
 * - "restore": a student may be kept in IndexedDB (a sign-in that local storage lost in a crash, or
 *   the previous version's store), which only an asynchronous read can tell: the splash shows
 *   until it has been looked for (data/durable-signin.ts).
 */
export type FirstRoute = "lobby" | "sign-in" | "restore";

export function chooseFirstRoute({ stored, localOnly, storageEmpty }: StartingStorage): FirstRoute {
  if (stored.kind === "student") return "lobby";
  // The previous version wrote local storage as soon as a link was requested (the pending
  // address), so a folder with no key at all has never held a sign-in.
  if (localOnly || storageEmpty) return "sign-in";
  return "restore";
}

/** Reads the page's local storage and decides; any failure to read it counts as nobody stored. */
export function readFirstRoute(storage: Pick<Storage, "getItem" | "length">, apiKey: string): { route: FirstRoute; stored: StoredSignIn } {
  try {
    const stored = readStoredSignIn(storage.getItem(storedSignInKey(apiKey)));
    const route = chooseFirstRoute({
      stored,
      localOnly: storage.getItem(SIGNIN_STORE_KEY) === SIGNIN_STORE_LOCAL_ONLY,
      storageEmpty: storage.length === 0,
    });
    return { route, stored };
  } catch {
    return { route: "sign-in", stored: { kind: "nobody" } };
  }
}

// What the first frame shows, decided synchronously from the page's local storage before anything
// is drawn: the sign-in library keeps the signed-in student there (see data/auth.ts), in the
// library's own record, so reading it needs neither the library nor a round trip.
import {
  readStoredSignIn,
  SIGNIN_STORE_MOVED,
  SIGNIN_STORE_MOVED_KEY,
  storedSignInKey,
  type StoredSignIn,
} from "../data/stored-signin";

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

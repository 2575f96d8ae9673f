// The previous version kept the signed-in student in the sign-in library's IndexedDB store; this
// version keeps it in local storage, where the first frame can read it synchronously. On the first
// start of this version the student found in IndexedDB is copied to local storage, in the record
// the library reads there, and the old database is deleted, so nobody is signed out by the update.
// Runs before the library is initialised (data/auth.ts).
import { readStoredSignIn, SIGNIN_STORE_MOVED, SIGNIN_STORE_MOVED_KEY } from "./stored-signin";

/** The library's IndexedDB store: database, version, object store and its key path. */
export const LEGACY_SIGNIN_STORE = {
  database: "firebaseLocalStorageDb",
  version: 1,
  objectStore: "firebaseLocalStorage",
  keyPath: "fbase_key",
} as const;

export interface StoreMoveDeps {
  /** Absent where the engine has no IndexedDB (nothing to move). */
  indexedDB: IDBFactory | undefined;
  storage: Pick<Storage, "getItem" | "setItem">;
  /** The library's key of the signed-in student (stored-signin.ts, `storedSignInKey`). */
  key: string;
  log(message: string, error: unknown): void;
}

/** What the move did: "moved" a student, found "nothing" to move, or had "already" run. */
export type StoreMoveResult = "moved" | "nothing" | "already" | "failed";

const settle = <T>(request: IDBRequest<T>) =>
  new Promise<T>((resolve, reject) => {
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(request.error ?? new Error("IndexedDB request failed"));
  });

/** Whether the database exists, without creating it when the engine can list databases. */
async function legacyDatabaseExists(indexedDB: IDBFactory): Promise<boolean> {
  if (typeof indexedDB.databases !== "function") return true;
  const databases = await indexedDB.databases();
  return databases.some((database) => database.name === LEGACY_SIGNIN_STORE.database);
}

/** The stored student's record, or null; a database without the store holds nobody. */
async function readLegacyStudent(indexedDB: IDBFactory, key: string): Promise<unknown> {
  const opening = indexedDB.open(LEGACY_SIGNIN_STORE.database);
  // A database that has to be created holds nobody: leave it uncreated.
  opening.onupgradeneeded = () => opening.transaction?.abort();
  let database: IDBDatabase;
  try {
    database = await settle(opening);
  } catch (error) {
    if (error instanceof DOMException && error.name === "AbortError") return null;
    throw error;
  }
  try {
    if (!database.objectStoreNames.contains(LEGACY_SIGNIN_STORE.objectStore)) return null;
    const store = database.transaction(LEGACY_SIGNIN_STORE.objectStore, "readonly").objectStore(LEGACY_SIGNIN_STORE.objectStore);
    const entry: unknown = await settle(store.get(key));
    if (typeof entry !== "object" || entry === null || !("value" in entry)) return null;
    return entry.value ?? null;
  } finally {
    database.close();
  }
}

async function deleteLegacyDatabase(indexedDB: IDBFactory): Promise<void> {
  await settle(indexedDB.deleteDatabase(LEGACY_SIGNIN_STORE.database));
}

/**
 * Moves the previous version's stored student to local storage once. A student already in local
 * storage wins. When the old store cannot be read, nothing is marked, so the next start tries again
 * rather than forget the student.
 */
export async function moveLegacySignIn(deps: StoreMoveDeps): Promise<StoreMoveResult> {
  const { indexedDB, storage, key } = deps;
  if (storage.getItem(SIGNIN_STORE_MOVED_KEY) === SIGNIN_STORE_MOVED) return "already";
  let result: StoreMoveResult = "nothing";
  try {
    if (indexedDB && (await legacyDatabaseExists(indexedDB))) {
      const student = await readLegacyStudent(indexedDB, key);
      const storedHere = readStoredSignIn(storage.getItem(key)).kind === "student";
      if (student !== null && !storedHere) {
        const record = JSON.stringify(student);
        if (readStoredSignIn(record).kind === "student") {
          storage.setItem(key, record);
          result = "moved";
        }
      }
      // Not awaited: deleting waits for connections elsewhere to close, and none should hold it.
      deleteLegacyDatabase(indexedDB).catch((error: unknown) => deps.log("Deleting the old sign-in store failed:", error));
    }
  } catch (error) {
    deps.log("Moving the stored sign-in failed:", error);
    return "failed";
  }
  storage.setItem(SIGNIN_STORE_MOVED_KEY, SIGNIN_STORE_MOVED);
  return result;
}

// The signed-in student, kept where a crash cannot lose them. The sign-in library keeps its record
// in the page's local storage (auth.ts), which the web engine writes to disk only a moment later:
// a program killed within about half a second of a sign-in would start signed out. So a copy of the
// record goes to IndexedDB, whose transactions are on disk once they complete, before the student is
// shown signed in (signin/watcher.ts), and is put back into local storage at start, before the
// library reads it, whenever local storage has lost it. The copy lives in the sign-in library's own
// IndexedDB store, where the previous version of the client kept the student, so a student that
// version signed in is found the same way; the store is never deleted while it holds a student.
import { withTimeout } from "../../model/with-timeout";
import {
  readStoredSignIn,
  SIGNIN_STORE_KEPT,
  SIGNIN_STORE_KEY,
  SIGNIN_STORE_LOCAL_ONLY,
} from "./stored-signin";

/** The library's IndexedDB store: database, version, object store and its key path. */
export const DURABLE_SIGNIN_STORE = {
  database: "firebaseLocalStorageDb",
  version: 1,
  objectStore: "firebaseLocalStorage",
  keyPath: "fbase_key",
} as const;

export interface DurableSignInDeps {
  /** Absent where the engine has no IndexedDB (nothing kept). */
  indexedDB: IDBFactory | undefined;
  storage: Pick<Storage, "getItem" | "setItem">;
  /** The library's key of the signed-in student (stored-signin.ts, `storedSignInKey`). */
  key: string;
  log(message: string, error: unknown): void;
}

/**
 * How long a restore waits for IndexedDB. An engine whose store is held elsewhere (another copy
 * of the program still closing) has been seen to leave an open unanswered for 30 s and more; the
 * sign-in library waits for the restore, so the student would see nothing happen meanwhile.
 */
export const RESTORE_DEADLINE_MS = 5_000;

/** What a restore found: the student "present" in local storage, "restored" there, "nothing" kept, or "failed" to read. */
export type RestoreResult = "present" | "restored" | "nothing" | "failed";

export interface DurableSignIn {
  /** At start, before the library reads local storage: a kept student put back there if it has lost them. */
  restore(): Promise<RestoreResult>;
  /** A sign-in is under way: from now on a start looks for a kept student before drawing the sign-in screen. */
  expect(): void;
  /** Copies the library's record of the signed-in student; settles once the copy is on disk. */
  keep(): Promise<void>;
  /** Removes the copy (the student has signed out). */
  forget(): Promise<void>;
}

const settle = <T>(request: IDBRequest<T>) =>
  new Promise<T>((resolve, reject) => {
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(request.error ?? new Error("IndexedDB request failed"));
  });

const completed = (transaction: IDBTransaction) =>
  new Promise<void>((resolve, reject) => {
    transaction.oncomplete = () => resolve();
    transaction.onerror = () => reject(transaction.error ?? new Error("IndexedDB transaction failed"));
    transaction.onabort = () => reject(transaction.error ?? new Error("IndexedDB transaction aborted"));
  });

/** Whether the database exists, without creating it when the engine can list databases. */
async function storeExists(indexedDB: IDBFactory): Promise<boolean> {
  if (typeof indexedDB.databases !== "function") return true;
  const databases = await indexedDB.databases();
  return databases.some((database) => database.name === DURABLE_SIGNIN_STORE.database);
}

/** Opens the database; null when it would have to be created and `create` is false. */
async function openStore(indexedDB: IDBFactory, create: boolean): Promise<IDBDatabase | null> {
  const opening = create ? indexedDB.open(DURABLE_SIGNIN_STORE.database, DURABLE_SIGNIN_STORE.version) : indexedDB.open(DURABLE_SIGNIN_STORE.database);
  opening.onupgradeneeded = () => {
    if (!create) opening.transaction?.abort();
    else if (!opening.result.objectStoreNames.contains(DURABLE_SIGNIN_STORE.objectStore)) {
      opening.result.createObjectStore(DURABLE_SIGNIN_STORE.objectStore, { keyPath: DURABLE_SIGNIN_STORE.keyPath });
    }
  };
  try {
    return await settle(opening);
  } catch (error) {
    if (!create && error instanceof DOMException && error.name === "AbortError") return null;
    throw error;
  }
}

/** The kept record, or null; a database without the store holds nobody. */
async function readKept(indexedDB: IDBFactory, key: string): Promise<unknown> {
  if (!(await storeExists(indexedDB))) return null;
  const database = await openStore(indexedDB, false);
  if (database === null) return null;
  try {
    if (!database.objectStoreNames.contains(DURABLE_SIGNIN_STORE.objectStore)) return null;
    const store = database.transaction(DURABLE_SIGNIN_STORE.objectStore, "readonly").objectStore(DURABLE_SIGNIN_STORE.objectStore);
    const entry: unknown = await settle(store.get(key));
    if (typeof entry !== "object" || entry === null || !("value" in entry)) return null;
    return entry.value ?? null;
  } finally {
    database.close();
  }
}

/** One read-write transaction on the store, settled once it has completed (on disk). */
async function write(indexedDB: IDBFactory, change: (store: IDBObjectStore) => void): Promise<void> {
  const database = await openStore(indexedDB, true);
  if (database === null) return;
  try {
    // Where the engine offers it, the write is also flushed past the system's caches.
    const transaction = database.transaction(DURABLE_SIGNIN_STORE.objectStore, "readwrite", { durability: "strict" });
    change(transaction.objectStore(DURABLE_SIGNIN_STORE.objectStore));
    await completed(transaction);
  } finally {
    database.close();
  }
}

export function createDurableSignIn(deps: DurableSignInDeps): DurableSignIn {
  const { indexedDB, storage, key } = deps;
  const storedHere = () => readStoredSignIn(storage.getItem(key)).kind === "student";
  // One operation at a time, in the order asked: a sign-out's removal never overtakes the next
  // sign-in's copy.
  let last: Promise<unknown> = Promise.resolve();
  const inTurn = <T>(operation: () => Promise<T>): Promise<T> => {
    const result = last.then(operation, operation);
    last = result.catch(() => undefined);
    return result;
  };

  return {
    restore: () => inTurn(async (): Promise<RestoreResult> => {
      if (storedHere()) return "present";
      try {
        const kept = indexedDB
          ? await withTimeout(readKept(indexedDB, key), RESTORE_DEADLINE_MS, () => new Error(`IndexedDB did not answer within ${RESTORE_DEADLINE_MS} ms`))
          : null;
        const record = kept === null ? null : JSON.stringify(kept);
        if (record !== null && readStoredSignIn(record).kind === "student") {
          storage.setItem(key, record);
          storage.setItem(SIGNIN_STORE_KEY, SIGNIN_STORE_KEPT);
          return "restored";
        }
      } catch (error) {
        // Nothing is marked, so the next start looks again rather than forget the student.
        deps.log("Reading the kept sign-in failed:", error);
        return "failed";
      }
      storage.setItem(SIGNIN_STORE_KEY, SIGNIN_STORE_LOCAL_ONLY);
      return "nothing";
    }),

    expect() {
      storage.setItem(SIGNIN_STORE_KEY, SIGNIN_STORE_KEPT);
    },

    keep: () =>
      inTurn(async () => {
        const text = storage.getItem(key);
        if (!indexedDB || text === null || readStoredSignIn(text).kind !== "student") return;
        storage.setItem(SIGNIN_STORE_KEY, SIGNIN_STORE_KEPT);
        const value: unknown = JSON.parse(text);
        await write(indexedDB, (store) => store.put({ [DURABLE_SIGNIN_STORE.keyPath]: key, value }));
      }),

    forget: () =>
      inTurn(async () => {
        if (indexedDB && (await storeExists(indexedDB))) await write(indexedDB, (store) => store.delete(key));
        // Only once the copy is gone: until then a start still looks for it.
        storage.setItem(SIGNIN_STORE_KEY, SIGNIN_STORE_LOCAL_ONLY);
      }),
  };
}

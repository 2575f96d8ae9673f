// Where the Firebase sign-in is kept: the SDK's IndexedDB persistence, without its cross-tab poll.
//
// The SDK reads the whole store every 800 ms while anything listens for changes, so that a
// sign-in or sign-out in another tab reaches this one. The program has one window and one page,
// so nothing else ever writes the store; the poll only cost CPU time and wake-ups while the
// program sat idle. Reading and writing the signed-in user are the SDK's own, unchanged, so a
// student stays signed in across restarts as before.
import { indexedDBLocalPersistence, type Persistence } from "firebase/auth";

/** The members of the SDK's persistence classes this subclass replaces (internal to the SDK). */
interface ChangeListening {
  _addListener(key: string, listener: unknown): void;
  _removeListener(key: string, listener: unknown): void;
}

const SdkIndexedDBPersistence = indexedDBLocalPersistence as unknown as new () => ChangeListening;

class IndexedDBPersistenceWithoutPolling extends SdkIndexedDBPersistence {
  override _addListener(): void {}
  override _removeListener(): void {}
}

/** Pass to `initializeAuth` in place of `indexedDBLocalPersistence`. */
export const indexedDBPersistenceWithoutPolling = IndexedDBPersistenceWithoutPolling as unknown as Persistence;

// Where the Firebase sign-in is kept: the SDK's IndexedDB persistence, without its cross-tab poll.
//
// The SDK reads the whole store every 800 ms while anything listens for changes, so that a
// sign-in or sign-out in another tab reaches this one. The program has one window and one page,
// so nothing else ever writes the store; the poll only cost CPU time and wake-ups while the
// program sat idle. Reading and writing the signed-in user are the SDK's own, unchanged, so a
// student stays signed in across restarts as before.
//
// Being the store's only writer also means a key read as absent stays absent until this page
// writes it. When nobody is signed in, the SDK's start reads the user key twice and then deletes
// it, a transaction each on the way to the first screen; the repeated read and the delete of a
// key known to be absent are answered here instead.
import { indexedDBLocalPersistence, type Persistence } from "firebase/auth";

/** The members of the SDK's persistence classes this subclass replaces (internal to the SDK). */
interface SdkPersistence {
  _addListener(key: string, listener: unknown): void;
  _removeListener(key: string, listener: unknown): void;
  _get(key: string): Promise<unknown>;
  _set(key: string, value: unknown): Promise<void>;
  _remove(key: string): Promise<void>;
}

const SdkIndexedDBPersistence = indexedDBLocalPersistence as unknown as new () => SdkPersistence;

class IndexedDBPersistenceWithoutPolling extends SdkIndexedDBPersistence {
  private readonly absent = new Set<string>();
  /** Counts the writes begun, so a read that overlapped one does not mark its key absent. */
  private writes = 0;

  override _addListener(): void {}
  override _removeListener(): void {}

  override async _get(key: string): Promise<unknown> {
    if (this.absent.has(key)) return null;
    const writesBefore = this.writes;
    const value = await super._get(key);
    if (value === null && this.writes === writesBefore) this.absent.add(key);
    return value;
  }

  override async _set(key: string, value: unknown): Promise<void> {
    this.writes++;
    this.absent.delete(key);
    await super._set(key, value);
  }

  override async _remove(key: string): Promise<void> {
    if (this.absent.has(key)) return;
    const write = ++this.writes;
    await super._remove(key);
    if (this.writes === write) this.absent.add(key);
  }
}

/** Pass to `initializeAuth` in place of `indexedDBLocalPersistence`. */
export const indexedDBPersistenceWithoutPolling = IndexedDBPersistenceWithoutPolling as unknown as Persistence;

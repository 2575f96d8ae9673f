// Moving the previous version's stored sign-in: the old store is written by the sign-in library's
// own IndexedDB persistence, as the previous version kept it, over an in-memory IndexedDB; the
// moved record is read back by the library's local-storage persistence, as this version reads it.
import { IDBFactory } from "fake-indexeddb";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { browserLocalPersistence, indexedDBLocalPersistence } from "firebase/auth";
import { SIGNIN_STORE_MOVED, SIGNIN_STORE_MOVED_KEY, storedSignInKey } from "./stored-signin";
import { LEGACY_SIGNIN_STORE, moveLegacySignIn, type StoreMoveResult } from "./signin-store-move";

// The SDK's browser build, the one the client bundles (Node would get a build without IndexedDB).
vi.mock("firebase/auth", () => import("../../node_modules/@firebase/auth/dist/esm/index.js"));

interface SdkPersistence {
  _isAvailable(): Promise<boolean>;
  _get(key: string): Promise<unknown>;
  _set(key: string, value: unknown): Promise<void>;
}
const sdkStore = (persistence: unknown) => new (persistence as new () => SdkPersistence)();

const KEY = storedSignInKey("api-key");
const STUDENT = {
  uid: "u1",
  email: "ann@example.com",
  emailVerified: true,
  isAnonymous: false,
  providerData: [],
  stsTokenManager: { refreshToken: "refresh", accessToken: "access", expirationTime: 1_900_000_000_000 },
  createdAt: "1750000000000",
  lastLoginAt: "1750000000000",
  apiKey: "api-key",
  appName: "[DEFAULT]",
};
const OTHER = { ...STUDENT, uid: "u2", email: "bob@example.com" };

let factory: IDBFactory;
const log = vi.fn();

beforeEach(() => {
  factory = new IDBFactory();
  vi.stubGlobal("indexedDB", factory);
  localStorage.clear();
  log.mockClear();
});

afterEach(() => vi.unstubAllGlobals());

/** The previous version started: the library's IndexedDB persistence opened (created) its store. */
async function previousVersionStarted(): Promise<SdkPersistence> {
  const store = sdkStore(indexedDBLocalPersistence);
  expect(await store._isAvailable()).toBe(true);
  return store;
}

/** Signs `user` in the way the previous version kept it, then quits (closing its connection). */
async function previousVersionSignedIn(user: unknown): Promise<void> {
  const store = await previousVersionStarted();
  await store._set(KEY, user);
  await quit(store);
}

/** The previous version's page went away: its open connection to the store is closed. */
async function quit(store: SdkPersistence): Promise<void> {
  (await (store as unknown as { dbPromise: Promise<IDBDatabase> }).dbPromise).close();
}

/** The same factory, less `databases` or with other members replaced. */
const factoryWith = (members: Partial<Record<keyof IDBFactory, unknown>>) =>
  ({
    open: factory.open.bind(factory),
    deleteDatabase: factory.deleteDatabase.bind(factory),
    cmp: factory.cmp.bind(factory),
    databases: factory.databases.bind(factory),
    ...members,
  }) as IDBFactory;

const databaseNames = async () => (await factory.databases()).map((database) => database.name);
const move = () => moveLegacySignIn({ indexedDB: factory, storage: localStorage, key: KEY, log });

describe("moving the previous version's sign-in", () => {
  it("moves a signed-in student to local storage, where the library restores the same record, and deletes the old store", async () => {
    await previousVersionSignedIn(STUDENT);
    expect(await move()).toBe("moved");
    expect(await sdkStore(browserLocalPersistence)._get(KEY)).toEqual(STUDENT);
    expect(localStorage.getItem(SIGNIN_STORE_MOVED_KEY)).toBe(SIGNIN_STORE_MOVED);
    await vi.waitFor(async () => expect(await databaseNames()).toEqual([]));
  });

  it.each<[string, () => Promise<void>, StoreMoveResult, string | null]>([
    ["a data folder no version has used: no database is created", async () => undefined, "nothing", null],
    ["the old store with nobody signed in", () => previousVersionStarted().then(quit), "nothing", null],
    [
      "a student already kept in local storage wins",
      async () => {
        await previousVersionSignedIn(OTHER);
        localStorage.setItem(KEY, JSON.stringify(STUDENT));
      },
      "nothing",
      "u1",
    ],
    [
      "a corrupt local record is replaced by the old store's student",
      async () => {
        await previousVersionSignedIn(OTHER);
        localStorage.setItem(KEY, "{broken");
      },
      "moved",
      "u2",
    ],
  ])("%s", async (_case, arrange, result, storedUid) => {
    await arrange();
    expect(await move()).toBe(result);
    const stored = localStorage.getItem(KEY);
    expect(storedUid === null ? stored : (JSON.parse(stored!) as { uid: string }).uid).toBe(storedUid);
    expect(localStorage.getItem(SIGNIN_STORE_MOVED_KEY)).toBe(SIGNIN_STORE_MOVED);
    await vi.waitFor(async () => expect(await databaseNames()).toEqual([]));
  });

  it("runs once: after the move, a store written later is left alone", async () => {
    expect(await move()).toBe("nothing");
    await previousVersionSignedIn(STUDENT);
    expect(await move()).toBe("already");
    expect(localStorage.getItem(KEY)).toBeNull();
  });

  it("without a way to list databases, opens the store and leaves none behind when it was absent", async () => {
    const withoutListing = factoryWith({ databases: undefined });
    expect(await moveLegacySignIn({ indexedDB: withoutListing, storage: localStorage, key: KEY, log })).toBe("nothing");
    await vi.waitFor(async () => expect(await databaseNames()).toEqual([]));

    await previousVersionSignedIn(STUDENT);
    localStorage.clear();
    expect(await moveLegacySignIn({ indexedDB: withoutListing, storage: localStorage, key: KEY, log })).toBe("moved");
    expect(JSON.parse(localStorage.getItem(KEY)!)).toEqual(STUDENT);
  });

  it("marks nothing when the old store cannot be read, so the next start tries again", async () => {
    await previousVersionSignedIn(STUDENT);
    const failing = factoryWith({
      open: () => {
        throw new DOMException("disk gone", "UnknownError");
      },
    });
    expect(await moveLegacySignIn({ indexedDB: failing, storage: localStorage, key: KEY, log })).toBe("failed");
    expect(localStorage.getItem(SIGNIN_STORE_MOVED_KEY)).toBeNull();
    expect(log).toHaveBeenCalledWith("Moving the stored sign-in failed:", expect.any(DOMException));
    expect(await move()).toBe("moved");
  });

  it("reads the store the library writes", () => {
    expect(LEGACY_SIGNIN_STORE).toEqual({
      database: "firebaseLocalStorageDb",
      version: 1,
      objectStore: "firebaseLocalStorage",
      keyPath: "fbase_key",
    });
  });
});

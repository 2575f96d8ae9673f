// @vitest-environment jsdom
// The signed-in student's durable copy, over an in-memory IndexedDB: the copy is the record the
// sign-in library's own IndexedDB persistence writes (as the previous version kept the student),
// and a restored record is read back by the library's local-storage persistence, as this version
// reads it.
import { IDBFactory } from "fake-indexeddb";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { browserLocalPersistence, indexedDBLocalPersistence } from "firebase/auth";
import { SIGNIN_STORE_KEPT, SIGNIN_STORE_KEY, SIGNIN_STORE_LOCAL_ONLY, storedSignInKey } from "./stored-signin";
import { createDurableSignIn, DURABLE_SIGNIN_STORE, RESTORE_DEADLINE_MS, type RestoreResult } from "./durable-signin";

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
const durable = (indexedDB: IDBFactory = factory) => createDurableSignIn({ indexedDB, storage: localStorage, key: KEY, log });
const storedUid = () => {
  const stored = localStorage.getItem(KEY);
  return stored === null ? null : (JSON.parse(stored) as { uid: string }).uid;
};
/** The library signed `user` in: its record in local storage. */
const librarySignedIn = (user: unknown) => localStorage.setItem(KEY, JSON.stringify(user));
/** A crash took what local storage had not yet written to disk. */
const localStorageLost = () => localStorage.removeItem(KEY);

describe("the durable copy of the signed-in student", () => {
  it("restores a student the previous version kept, where the library reads the same record, and keeps the store", async () => {
    await previousVersionSignedIn(STUDENT);
    expect(await durable().restore()).toBe("restored");
    expect(await sdkStore(browserLocalPersistence)._get(KEY)).toEqual(STUDENT);
    expect(localStorage.getItem(SIGNIN_STORE_KEY)).toBe(SIGNIN_STORE_KEPT);
    // Killed now, the next start still finds the student.
    localStorageLost();
    expect(await durable().restore()).toBe("restored");
    expect(await databaseNames()).toEqual([DURABLE_SIGNIN_STORE.database]);
  });

  it("a sign-in kept, then lost by local storage in a crash: the next start restores it", async () => {
    librarySignedIn(STUDENT);
    await durable().keep();
    localStorageLost();
    expect(await durable().restore()).toBe("restored");
    expect(await sdkStore(browserLocalPersistence)._get(KEY)).toEqual(STUDENT);
  });

  it("forgotten at sign-out: nothing is restored, and starts need not look again", async () => {
    librarySignedIn(STUDENT);
    const copy = durable();
    await copy.keep();
    localStorageLost();
    await copy.forget();
    expect(localStorage.getItem(SIGNIN_STORE_KEY)).toBe(SIGNIN_STORE_LOCAL_ONLY);
    expect(await durable().restore()).toBe("nothing");
    expect(localStorage.getItem(KEY)).toBeNull();
  });

  it("a sign-out's removal never overtakes the next sign-in's copy", async () => {
    librarySignedIn(STUDENT);
    const copy = durable();
    await copy.keep();
    const forgetting = copy.forget();
    librarySignedIn(OTHER);
    const keeping = copy.keep();
    await Promise.all([forgetting, keeping]);
    localStorageLost();
    expect(await durable().restore()).toBe("restored");
    expect(storedUid()).toBe("u2");
  });

  it.each<[string, () => Promise<void>, RestoreResult, string | null, string[]]>([
    ["a data folder no version has used: no database is created", async () => undefined, "nothing", null, []],
    ["the old store with nobody signed in", () => previousVersionStarted().then(quit), "nothing", null, [DURABLE_SIGNIN_STORE.database]],
    [
      "a student in local storage wins, and the store is not even opened",
      async () => {
        await previousVersionSignedIn(OTHER);
        librarySignedIn(STUDENT);
      },
      "present",
      "u1",
      [DURABLE_SIGNIN_STORE.database],
    ],
    [
      "a corrupt local record is replaced by the kept student",
      async () => {
        await previousVersionSignedIn(OTHER);
        localStorage.setItem(KEY, "{broken");
      },
      "restored",
      "u2",
      [DURABLE_SIGNIN_STORE.database],
    ],
  ])("%s", async (_case, arrange, result, uid, databases) => {
    await arrange();
    expect(await durable().restore()).toBe(result);
    expect(storedUid()).toBe(uid);
    expect(await databaseNames()).toEqual(databases);
  });

  it("keeps nothing while local storage holds no student", async () => {
    await durable().keep();
    expect(await databaseNames()).toEqual([]);
  });

  it("without a way to list databases, opens the store and leaves none behind when it was absent", async () => {
    const withoutListing = factoryWith({ databases: undefined });
    expect(await durable(withoutListing).restore()).toBe("nothing");
    expect(await databaseNames()).toEqual([]);

    await previousVersionSignedIn(STUDENT);
    localStorage.clear();
    expect(await durable(withoutListing).restore()).toBe("restored");
    expect(JSON.parse(localStorage.getItem(KEY)!)).toEqual(STUDENT);
  });

  it("marks nothing when the store cannot be read, so the next start looks again", async () => {
    await previousVersionSignedIn(STUDENT);
    const failing = factoryWith({
      open: () => {
        throw new DOMException("disk gone", "UnknownError");
      },
    });
    expect(await durable(failing).restore()).toBe("failed");
    expect(localStorage.getItem(SIGNIN_STORE_KEY)).toBeNull();
    expect(log).toHaveBeenCalledWith("Reading the kept sign-in failed:", expect.any(DOMException));
    expect(await durable().restore()).toBe("restored");
  });

  it("gives up on a store that never answers, marking nothing, so the library starts and the next start looks again", async () => {
    await previousVersionSignedIn(STUDENT);
    localStorage.clear();
    const silent = factoryWith({ open: () => ({}) as IDBOpenDBRequest });
    vi.useFakeTimers();
    try {
      const restoring = durable(silent).restore();
      await vi.advanceTimersByTimeAsync(RESTORE_DEADLINE_MS);
      expect(await restoring).toBe("failed");
    } finally {
      vi.useRealTimers();
    }
    expect(localStorage.getItem(SIGNIN_STORE_KEY)).toBeNull();
    expect(log).toHaveBeenCalledWith("Reading the kept sign-in failed:", expect.any(Error));
    expect(await durable().restore()).toBe("restored");
  });

  it("uses the store the library writes", () => {
    expect(DURABLE_SIGNIN_STORE).toEqual({
      database: "firebaseLocalStorageDb",
      version: 1,
      objectStore: "firebaseLocalStorage",
      keyPath: "fbase_key",
    });
  });
});

// The sign-in's IndexedDB persistence starts no poll when the SDK listens for changes, where the
// SDK's own does (IndexedDB is a stand-in that never answers); and the start page opens the very
// store the SDK opens.
import { readdirSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { indexedDBLocalPersistence } from "firebase/auth";
import { indexedDBPersistenceWithoutPolling } from "./auth-persistence";
import { deferred } from "../testing/deferred";

// The SDK's browser build, the one the client bundles (Node would get a build without IndexedDB).
vi.mock("firebase/auth", () => import("../../node_modules/@firebase/auth/dist/esm/index.js"));

interface Listening {
  type: string;
  _addListener(key: string, listener: () => void): void;
  _removeListener(key: string, listener: () => void): void;
}
const create = (persistence: unknown) => new (persistence as new () => Listening)();

beforeEach(() => {
  vi.useFakeTimers();
  vi.stubGlobal("indexedDB", { open: () => ({ addEventListener: () => undefined }) });
});

afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

describe("sign-in persistence", () => {
  it.each([
    ["the SDK's own polls the store", indexedDBLocalPersistence, 1],
    ["ours does not", indexedDBPersistenceWithoutPolling, 0],
  ])("%s while the user key is listened to", (_name, persistence, timers) => {
    const store = create(persistence);
    const listener = () => undefined;
    store._addListener("firebase:authUser:key:[DEFAULT]", listener);
    expect(vi.getTimerCount()).toBe(timers);
    store._removeListener("firebase:authUser:key:[DEFAULT]", listener);
    expect(vi.getTimerCount()).toBe(0);
  });

  it("is local persistence, as the SDK's is", () => {
    expect(create(indexedDBPersistenceWithoutPolling).type).toBe("LOCAL");
  });
});

describe("keys known to be absent", () => {
  const KEY = "firebase:authUser:key:[DEFAULT]";
  interface Store {
    _get(key: string): Promise<unknown>;
    _set(key: string, value: unknown): Promise<void>;
    _remove(key: string): Promise<void>;
  }
  // The SDK's own reads and writes, standing in for IndexedDB: an in-memory map.
  function storeOverMap(stored: Map<string, unknown>) {
    const sdk = (indexedDBLocalPersistence as unknown as { prototype: Store }).prototype;
    const calls = {
      get: vi.spyOn(sdk, "_get").mockImplementation(async (key) => stored.get(key) ?? null),
      set: vi.spyOn(sdk, "_set").mockImplementation(async (key, value) => void stored.set(key, value)),
      remove: vi.spyOn(sdk, "_remove").mockImplementation(async (key) => void stored.delete(key)),
    };
    return { store: new (indexedDBPersistenceWithoutPolling as unknown as new () => Store)(), calls };
  }
  afterEach(() => vi.restoreAllMocks());

  it("reads an absent key once and never deletes it, as when nobody is signed in at start", async () => {
    const { store, calls } = storeOverMap(new Map());
    expect(await store._get(KEY)).toBeNull();
    expect(await store._get(KEY)).toBeNull();
    await store._remove(KEY);
    expect(calls.get).toHaveBeenCalledTimes(1);
    expect(calls.remove).not.toHaveBeenCalled();
  });

  it("reads and deletes a stored key every time, and knows it absent once deleted or until written", async () => {
    const { store, calls } = storeOverMap(new Map([[KEY, { uid: "u1" }]]));
    expect(await store._get(KEY)).toEqual({ uid: "u1" });
    expect(await store._get(KEY)).toEqual({ uid: "u1" });
    await store._remove(KEY);
    expect(await store._get(KEY)).toBeNull();
    expect(calls.get).toHaveBeenCalledTimes(2);
    expect(calls.remove).toHaveBeenCalledTimes(1);

    await store._set(KEY, { uid: "u2" });
    expect(await store._get(KEY)).toEqual({ uid: "u2" });
    expect(calls.get).toHaveBeenCalledTimes(3);
  });

  it("does not take a read that overlapped a write as proof of absence", async () => {
    const { store, calls } = storeOverMap(new Map());
    const answer = deferred<unknown>();
    calls.get.mockImplementationOnce(() => answer.promise);
    const reading = store._get(KEY);
    await store._set(KEY, { uid: "u1" });
    answer.resolve(null);
    expect(await reading).toBeNull();
    expect(await store._get(KEY)).toEqual({ uid: "u1" });
  });
});

describe("the start page's early opening of the sign-in store", () => {
  const root = join(import.meta.dirname, "..", "..");
  const startPage = readFileSync(join(root, "client", "index.html"), "utf8");
  const sdkDir = join(root, "node_modules", "@firebase", "auth", "dist", "esm");
  const sdk = readdirSync(sdkDir)
    .filter((name) => name.endsWith(".js"))
    .map((name) => readFileSync(join(sdkDir, name), "utf8"))
    .find((text) => text.includes("const DB_NAME = "));
  const opened = /indexedDB\.open\("([^"]+)", (\d+)\)[\s\S]*?createObjectStore\("([^"]+)", \{ keyPath: "([^"]+)" \}\)/.exec(startPage);

  it.each([
    ["DB_NAME", 1],
    ["DB_VERSION", 2],
    ["DB_OBJECTSTORE_NAME", 3],
    ["DB_DATA_KEYPATH", 4],
  ])("uses the SDK's %s", (constant, group) => {
    const sdkValue = new RegExp(`const ${constant} = '?([^';]+)'?;`).exec(sdk ?? "")?.[1];
    expect(sdkValue, `${constant} in the SDK's browser build`).toBeDefined();
    expect(opened?.[group]).toBe(sdkValue);
  });
});

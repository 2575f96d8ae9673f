import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { createAuthStore } from "./auth-store";
import {
  createRelaySignIn,
  isCompletedCallback,
  type RelayAuthPort,
  type RelayDatabasePort,
} from "./relay";
import { deferred, type Deferred } from "../testing/deferred";

const RELAY_PAGE = "http://127.0.0.1:5050/auth-relay";

/** An in-memory Realtime Database: values by path, value listeners, and switchable failures. */
class FakeDatabase implements RelayDatabasePort {
  values = new Map<string, unknown>();
  listeners = new Map<string, Set<(value: unknown) => void>>();
  writes: { path: string; value: unknown }[] = [];
  reads: string[] = [];
  removed: string[] = [];
  /** When set, the next write waits on it instead of succeeding at once. */
  pendingWrite: Deferred<void> | null = null;
  failReads = 0;
  /** When set, reads wait on it before answering. */
  readGate: Deferred<void> | null = null;

  async write(path: string, value: unknown): Promise<void> {
    this.writes.push({ path, value });
    if (this.pendingWrite) await this.pendingWrite.promise;
    this.store(path, value);
  }

  async read(path: string): Promise<unknown> {
    this.reads.push(path);
    if (this.readGate) await this.readGate.promise;
    if (this.failReads > 0) {
      this.failReads--;
      throw new Error("permission_denied");
    }
    return this.values.get(path) ?? null;
  }

  listen(path: string, onValue: (value: unknown) => void): () => void {
    const set = this.listeners.get(path) ?? new Set();
    this.listeners.set(path, set);
    set.add(onValue);
    // Like the SDK, the current value arrives asynchronously after subscribing.
    queueMicrotask(() => set.has(onValue) && onValue(this.values.get(path) ?? null));
    return () => void set.delete(onValue);
  }

  async remove(path: string): Promise<void> {
    this.removed.push(path);
    this.store(path, null);
  }

  /** What the relay page does: replaces the node and notifies its listeners. */
  store(path: string, value: unknown) {
    if (value === null) this.values.delete(path);
    else this.values.set(path, value);
    for (const listener of this.listeners.get(path) ?? []) listener(value);
  }

  listenerCount(path: string) {
    return this.listeners.get(path)?.size ?? 0;
  }
}

class FakeAuth implements RelayAuthPort {
  sentLinks: { address: string; targetUrl: string }[] = [];
  tokensTried: string[] = [];
  pendingSend: Deferred<void> | null = null;
  /** One entry per expected sign-in; each is settled by the test. */
  signIns: Deferred<unknown>[] = [];

  async sendSignInLink(address: string, targetUrl: string): Promise<void> {
    this.sentLinks.push({ address, targetUrl });
    if (this.pendingSend) await this.pendingSend.promise;
  }

  signInWithCustomToken(token: string): Promise<unknown> {
    this.tokensTried.push(token);
    const attempt = deferred<unknown>();
    this.signIns.push(attempt);
    return attempt.promise;
  }
}

function setup() {
  const database = new FakeDatabase();
  const auth = new FakeAuth();
  const store = createAuthStore();
  const stored = new Map<string, string>();
  const logs: { message: string; error: unknown }[] = [];
  let nonceCount = 0;
  const relay = createRelaySignIn({
    database,
    auth,
    setRelayStatus: store.setRelayStatus,
    storage: { setItem: (key, value) => void stored.set(key, value) },
    relayPageUrl: RELAY_PAGE,
    makeNonce: () => `nonce-${++nonceCount}`,
    log: (message, error) => void logs.push({ message, error }),
  });
  return { database, auth, store, stored, logs, relay };
}

const NODE_1 = "auth_callbacks/nonce-1";
const NODE_2 = "auth_callbacks/nonce-2";

beforeEach(() => {
  vi.useFakeTimers();
});

afterEach(() => {
  vi.useRealTimers();
});

describe("relay sign-in attempt", () => {
  it("writes the pending node, waits, sends the link with nonce and encoded address, stores the address", async () => {
    const { database, auth, store, stored, relay } = setup();

    await relay.start("ann+test@example.com");

    expect(database.writes).toEqual([{ path: NODE_1, value: { status: "pending" } }]);
    expect(store.relayStatus()).toBe("waiting");
    expect(database.listenerCount(NODE_1)).toBe(1);
    expect(auth.sentLinks).toEqual([
      { address: "ann+test@example.com", targetUrl: `${RELAY_PAGE}?nonce=nonce-1&email=ann%2Btest%40example.com` },
    ]);
    expect(stored.get("qlm_signin_email")).toBe("ann+test@example.com");

    // The immediate read, then one read per second.
    expect(database.reads).toEqual([NODE_1]);
    await vi.advanceTimersByTimeAsync(3000);
    expect(database.reads).toEqual([NODE_1, NODE_1, NODE_1, NODE_1]);
  });

  it.each([
    { stalled: "pending write", message: "Database write timed out after 15s" },
    { stalled: "e-mail request", message: "Send email timed out after 15s" },
  ])("fails with the time-out message when the $stalled takes over 15 s", async ({ stalled, message }) => {
    const { database, auth, store, stored, relay } = setup();
    if (stalled === "pending write") database.pendingWrite = deferred();
    else auth.pendingSend = deferred();

    let outcome: string | undefined;
    relay.start("ann@example.com").then(
      () => (outcome = "resolved"),
      (error: Error) => (outcome = error.message),
    );
    await vi.advanceTimersByTimeAsync(14999);
    expect(outcome).toBeUndefined();

    await vi.advanceTimersByTimeAsync(1);
    expect(outcome).toBe(message);
    expect(stored.has("qlm_signin_email")).toBe(false);

    if (stalled === "pending write") {
      // Nothing listens and the status is not "waiting" before the node exists.
      expect(store.relayStatus()).toBe(null);
      expect(database.listenerCount(NODE_1)).toBe(0);
      expect(auth.sentLinks).toEqual([]);
    } else {
      // The relay keeps listening: a link that did go out still signs the student in.
      expect(store.relayStatus()).toBe("waiting");
      database.store(NODE_1, { status: "complete", token: "tok" });
      expect(auth.tokensTried).toEqual(["tok"]);
    }
  });

  it("fails with the database's error when the pending write is refused", async () => {
    const { database, store, relay } = setup();
    database.pendingWrite = deferred();
    const attempt = relay.start("ann@example.com");
    database.pendingWrite.reject(new Error("PERMISSION_DENIED: Permission denied"));
    await expect(attempt).rejects.toThrow("PERMISSION_DENIED: Permission denied");
    expect(store.relayStatus()).toBe(null);
  });

  it("signs in once when the listener and the poll both deliver the complete record", async () => {
    const { database, auth, store, relay } = setup();
    await relay.start("ann@example.com");

    database.store(NODE_1, { status: "complete", token: "tok-1" });
    expect(store.relayStatus()).toBe("signing-in");
    // The poll and a repeated listener delivery arrive while the sign-in is still running.
    await vi.advanceTimersByTimeAsync(2000);
    database.store(NODE_1, { status: "complete", token: "tok-1" });
    expect(auth.tokensTried).toEqual(["tok-1"]);

    auth.signIns[0]!.resolve({});
    await vi.advanceTimersByTimeAsync(0);
    expect(store.relayStatus()).toBe(null);
    expect(database.removed).toEqual([NODE_1]);
    expect(database.listenerCount(NODE_1)).toBe(0);

    // Polling has stopped.
    const readsAfterSignIn = database.reads.length;
    await vi.advanceTimersByTimeAsync(5000);
    expect(database.reads.length).toBe(readsAfterSignIn);
    expect(auth.tokensTried).toEqual(["tok-1"]);
  });

  it("ignores a delivery from a poll read that was in flight when the attempt stopped", async () => {
    const { database, auth, relay } = setup();
    await relay.start("ann@example.com");
    database.readGate = deferred();
    await vi.advanceTimersByTimeAsync(1000);
    database.values.set(NODE_1, { status: "complete", token: "old" });
    relay.stop();
    database.readGate.resolve();
    await vi.advanceTimersByTimeAsync(3000);
    expect(auth.tokensTried).toEqual([]);
  });

  it("retries a refused token at the next delivery, alternating between error and signing-in", async () => {
    const { database, auth, store, logs, relay } = setup();
    await relay.start("ann@example.com");
    database.values.set(NODE_1, { status: "complete", token: "tok" });

    await vi.advanceTimersByTimeAsync(1000);
    expect(auth.tokensTried).toEqual(["tok"]);
    expect(store.relayStatus()).toBe("signing-in");

    const refusal = new Error("auth/invalid-custom-token");
    auth.signIns[0]!.reject(refusal);
    await vi.advanceTimersByTimeAsync(0);
    expect(store.relayStatus()).toBe("error");
    expect(logs).toContainEqual({ message: "Custom token sign-in failed:", error: refusal });
    expect(database.removed).toEqual([]);

    await vi.advanceTimersByTimeAsync(1000);
    expect(auth.tokensTried).toEqual(["tok", "tok"]);
    expect(store.relayStatus()).toBe("signing-in");

    auth.signIns[1]!.resolve({});
    await vi.advanceTimersByTimeAsync(0);
    expect(store.relayStatus()).toBe(null);
    expect(database.removed).toEqual([NODE_1]);
  });

  it("a second submission stops the first attempt's listener and poll", async () => {
    const { database, auth, store, stored, relay } = setup();
    await relay.start("first@example.com");
    database.pendingWrite = deferred();
    const second = relay.start("second@example.com");

    // Stopped at once; the status stays as it was until the new pending write succeeds.
    expect(database.listenerCount(NODE_1)).toBe(0);
    expect(store.relayStatus()).toBe("waiting");
    database.pendingWrite.resolve();
    database.pendingWrite = null;
    await second;

    expect(stored.get("qlm_signin_email")).toBe("second@example.com");
    expect(auth.sentLinks.map((link) => link.targetUrl)).toEqual([
      `${RELAY_PAGE}?nonce=nonce-1&email=first%40example.com`,
      `${RELAY_PAGE}?nonce=nonce-2&email=second%40example.com`,
    ]);

    // The first node is left alone and no longer signs anyone in.
    database.store(NODE_1, { status: "complete", token: "first-token" });
    await vi.advanceTimersByTimeAsync(3000);
    expect(auth.tokensTried).toEqual([]);
    expect(database.reads.filter((path) => path === NODE_1)).toHaveLength(1);
    expect(database.removed).toEqual([]);

    database.store(NODE_2, { status: "complete", token: "second-token" });
    expect(auth.tokensTried).toEqual(["second-token"]);
  });

  it.each([
    { name: "null", value: null },
    { name: "a text", value: "complete" },
    { name: "a number", value: 42 },
    { name: "an array", value: ["complete", "tok"] },
    { name: "pending", value: { status: "pending" } },
    { name: "complete without a token", value: { status: "complete" } },
    { name: "complete with an empty token", value: { status: "complete", token: "" } },
    { name: "complete with a numeric token", value: { status: "complete", token: 12345 } },
    { name: "complete with an object token", value: { status: "complete", token: { t: "x" } } },
    { name: "a token without complete", value: { status: "pending", token: "tok" } },
    { name: "status in other letter case", value: { status: "Complete", token: "tok" } },
  ])("ignores a node holding $name", async ({ value }) => {
    const { database, auth, store, relay } = setup();
    expect(isCompletedCallback(value)).toBe(false);
    await relay.start("ann@example.com");
    database.store(NODE_1, value);
    await vi.advanceTimersByTimeAsync(2000);
    expect(auth.tokensTried).toEqual([]);
    expect(store.relayStatus()).toBe("waiting");
  });

  it("logs failed reads with their prefixes and keeps polling", async () => {
    const { database, auth, logs, relay } = setup();
    database.failReads = 2;
    await relay.start("ann@example.com");
    await vi.advanceTimersByTimeAsync(1000);
    expect(logs.map((entry) => entry.message)).toEqual([
      "Initial relay callback read failed:",
      "Relay callback poll failed:",
    ]);

    database.values.set(NODE_1, { status: "complete", token: "tok" });
    await vi.advanceTimersByTimeAsync(1000);
    expect(auth.tokensTried).toEqual(["tok"]);
  });

  it("logs a failed removal of the node after signing in", async () => {
    const { database, auth, logs, relay } = setup();
    const failure = new Error("remove refused");
    database.remove = async () => {
      throw failure;
    };
    await relay.start("ann@example.com");
    database.store(NODE_1, { status: "complete", token: "tok" });
    auth.signIns[0]!.resolve({});
    await vi.advanceTimersByTimeAsync(0);
    expect(logs).toEqual([{ message: "Relay callback removal failed:", error: failure }]);
  });
});

// Realtime Database transactions through the real SDKs in Node: two client
// apps (firebase 12.19.0) and firebase-admin, each on its own connection to a
// started service. A transaction's write carries the hash of the value its
// client read; the service refuses it with "datastale" when the stored value
// has changed since, and the SDK runs the transaction again on the value its
// listener received.

import { deleteApp } from "firebase/app";
import {
  connectDatabaseEmulator,
  type Database,
  forceWebSockets,
  getDatabase,
  onValue,
  ref,
  runTransaction,
} from "firebase/database";
import admin from "firebase-admin";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { type DatabaseService, startDatabase } from "../../devcloud/rtdb/server.ts";
import { withTimeout } from "../../model/with-timeout.ts";
import { ValueLog } from "./check.ts";
import { clientApp, NAMESPACE, PROJECT } from "./env.ts";

type Update = (current: unknown) => unknown;

/** One connection to the database, whichever SDK it comes from. */
interface Writer {
  name: string;
  transaction(path: string, update: Update): Promise<{ committed: boolean; value: unknown }>;
  /** Subscribes to `path`; the returned function unsubscribes. */
  watch(path: string, log: ValueLog): () => void;
}

let service: DatabaseService;
let adminApp: admin.app.App;
const clientA = clientApp("tx-client-a");
const clientB = clientApp("tx-client-b");
const writers: Record<"a" | "b" | "admin", Writer> = {} as never;

function clientWriter(name: string, db: Database): Writer {
  return {
    name,
    async transaction(path, update) {
      const result = await runTransaction(ref(db, path), update);
      return { committed: result.committed, value: result.snapshot.val() };
    },
    watch(path, log) {
      return onValue(ref(db, path), (snap) => log.add(snap.val()));
    },
  };
}

// Only a guard against a hang; a transaction normally settles within milliseconds.
const HANG_GUARD_MS = 20_000;
const bounded = <T>(promise: Promise<T>, what: string): Promise<T> =>
  withTimeout(promise, HANG_GUARD_MS, () => new Error(`gave up waiting for ${what}`));

beforeAll(async () => {
  service = await startDatabase({ host: "127.0.0.1", port: 0 });
  forceWebSockets();
  for (const [key, app] of [["a", clientA], ["b", clientB]] as const) {
    const db = getDatabase(app);
    connectDatabaseEmulator(db, "127.0.0.1", service.port);
    writers[key] = clientWriter(`client ${key.toUpperCase()}`, db);
  }
  // How firebase-admin finds a local database (the Functions emulator sets the same variable).
  process.env.FIREBASE_DATABASE_EMULATOR_HOST = `127.0.0.1:${service.port}`;
  adminApp = admin.initializeApp({ projectId: PROJECT, databaseURL: `http://127.0.0.1:${service.port}?ns=${NAMESPACE}` }, "tx-admin");
  const adminDb = admin.database(adminApp);
  writers.admin = {
    name: "admin",
    async transaction(path, update) {
      const result = await adminDb.ref(path).transaction(update);
      return { committed: result.committed, value: result.snapshot.val() };
    },
    watch(path, log) {
      const r = adminDb.ref(path);
      const listener = r.on("value", (snap) => log.add(snap.val()));
      return () => r.off("value", listener);
    },
  };
});

afterAll(async () => {
  await adminApp?.delete();
  await deleteApp(clientA);
  await deleteApp(clientB);
  delete process.env.FIREBASE_DATABASE_EMULATOR_HOST;
  await service?.close();
});

const stored = (path: string) => service.database(NAMESPACE).get(path.split("/"));
const storeDirectly = (path: string, value: unknown) => service.database(NAMESPACE).set(path.split("/"), value);

/** Runs `body` while each writer listens to `path` and has received `expected` there. */
async function withCachedValue(ws: Writer[], path: string, expected: unknown, body: () => Promise<void>): Promise<void> {
  const offs: (() => void)[] = [];
  try {
    for (const w of ws) {
      const log = new ValueLog();
      offs.push(w.watch(path, log));
      await log.until(expected, `${w.name} receiving ${path}`);
    }
    await body();
  } finally {
    for (const off of offs) off();
  }
}

const PAIRS: ["a" | "b" | "admin", "a" | "b" | "admin"][] = [
  ["a", "b"],
  ["a", "admin"],
];
const ROUNDS = 10;

describe("two concurrent increments from two clients", () => {
  for (const [first, second] of PAIRS) {
    it(`${first} and ${second}: ${ROUNDS} pairs on an absent counter each end at 2; the later write runs again once`, async () => {
      for (let round = 0; round < ROUNDS; round++) {
        const path = `counters/${first}-${second}/absent${round}`;
        const attempts = { [first]: [] as unknown[], [second]: [] as unknown[] };
        const increment = (who: string) => (current: unknown) => {
          attempts[who].push(current);
          return (typeof current === "number" ? current : 0) + 1;
        };
        // Both start in the same turn of the event loop, so both writes carry the hash of an absent node.
        const results = await bounded(
          Promise.all([writers[first].transaction(path, increment(first)), writers[second].transaction(path, increment(second))]),
          `round ${round}`,
        );
        expect(results.map((r) => r.committed)).toEqual([true, true]);
        expect(results.map((r) => r.value as number).sort((x, y) => x - y)).toEqual([1, 2]);
        expect(stored(path)).toBe(2);
        // The winner ran once on the absent value; the other ran again on the winner's 1.
        const runs = [attempts[first], attempts[second]].sort((x, y) => x.length - y.length);
        expect(runs).toEqual([[null], [null, 1]]);
      }
    });

    it(`${first} and ${second}: ${ROUNDS} pairs on a stored counter the clients have not read yet each add 2`, async () => {
      for (let round = 0; round < ROUNDS; round++) {
        const path = `counters/${first}-${second}/stored${round}`;
        const start = round * 10 + 0.5;
        storeDirectly(path, start);
        const increment = (current: unknown) => (typeof current === "number" ? current : 0) + 1;
        const results = await bounded(
          Promise.all([writers[first].transaction(path, increment), writers[second].transaction(path, increment)]),
          `round ${round}`,
        );
        expect(results.map((r) => r.committed)).toEqual([true, true]);
        expect(results.map((r) => r.value as number).sort((x, y) => x - y)).toEqual([start + 1, start + 2]);
        expect(stored(path)).toBe(start + 2);
      }
    });
  }
});

describe("a transaction that completes a pending node", () => {
  const complete = (who: string, seen: unknown[]) => (current: unknown) => {
    seen.push(current);
    const node = current as { status?: string } | null;
    return node?.status === "pending" ? { ...node, status: "done", by: who } : undefined;
  };

  for (const [first, second] of [...PAIRS, ["b", "admin"] as const]) {
    it(`${first} and ${second} both see it pending: one completes it, the other aborts on the completed value`, async () => {
      for (let round = 0; round < 5; round++) {
        const path = `jobs/${first}-${second}-${round}`;
        const pending = { status: "pending", task: "grade", attempt: round };
        storeDirectly(path, pending);
        const seen: Record<string, unknown[]> = { [first]: [], [second]: [] };
        await withCachedValue([writers[first], writers[second]], path, pending, async () => {
          const results = await bounded(
            Promise.all([writers[first].transaction(path, complete(first, seen[first])), writers[second].transaction(path, complete(second, seen[second]))]),
            `round ${round}`,
          );
          expect(results.map((r) => r.committed).sort()).toEqual([false, true]);
          const winner = results[0].committed ? first : second;
          const loser = winner === first ? second : first;
          const done = { ...pending, status: "done", by: winner };
          expect(results.map((r) => r.value)).toEqual([done, done]);
          expect(stored(path)).toEqual(done);
          // Both read it pending from their cache; the loser was refused and then saw the winner's value.
          expect(seen[winner]).toEqual([pending]);
          expect(seen[loser]).toEqual([pending, done]);
        });
      }
    });
  }

  it("aborts at once when the node is not pending, writing nothing", async () => {
    const path = "jobs/already-done";
    const done = { status: "done", by: "someone" };
    storeDirectly(path, done);
    await withCachedValue([writers.a], path, done, async () => {
      const seen: unknown[] = [];
      const result = await bounded(writers.a.transaction(path, complete("a", seen)), "transaction");
      expect(result).toEqual({ committed: false, value: done });
      expect(seen).toEqual([done]);
    });
    expect(stored(path)).toEqual(done);
  });
});

describe("the client's hash of what it received matches the service's", () => {
  // Each value is stored by the service, delivered to the client, and then
  // changed by a transaction: a hash mismatch would refuse the first attempt.
  const values: [string, unknown][] = [
    ["string", "hello"],
    ["unicode string", "Grüße 😀 \u00e9\u0301"],
    ["integer", 42],
    ["negative integer", -7],
    ["large integer", 1_714_557_600_250],
    ["float", 87.5],
    ["float without exact binary form", 0.1],
    ["float just below a power of two", 0.00012207031249999999],
    ["tiny float", 4.450147717014403e-308],
    ["true", true],
    ["false", false],
    ["object", { title: "Intro", score: 3.25, live: true }],
    ["integer-like keys", { "10": "ten", "9": "nine", "-1": "minus", "007": "bond", "7": "seven", a: "x", B: "y" }],
    ["list", ["x", "y", "z"]],
    ["nested", { c1: { completed: { l1: true, l2: false }, notes: { "l1:s1": "ok" }, at: 1714557600250.5 } }],
  ];

  it.each(values)("%s: committed at the first attempt", async (name, value) => {
    const path = `hashes/${name.replace(/[^a-z]+/g, "-")}`;
    storeDirectly(path, value);
    const expected = service.database(NAMESPACE).get(path.split("/"));
    await withCachedValue([writers.b], path, Array.isArray(value) ? value : expected, async () => {
      const seen: unknown[] = [];
      const result = await bounded(
        writers.b.transaction(path, (current) => {
          seen.push(current);
          return { was: current };
        }),
        "transaction",
      );
      expect(result.committed).toBe(true);
      expect(seen).toHaveLength(1);
      expect(stored(path)).toEqual({ was: expected });
    });
  });
});

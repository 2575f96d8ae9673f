import { describe, expect, it, vi } from "vitest";
import { deferredRelayDatabase } from "./deferred-database";
import type { RelayDatabasePort } from "./relay";
import { deferred } from "../testing/deferred";

function fakePort() {
  const listeners = new Map<string, (value: unknown) => void>();
  const stops: string[] = [];
  const port: RelayDatabasePort = {
    write: vi.fn(async () => undefined),
    read: vi.fn(async (path: string) => `value of ${path}`),
    remove: vi.fn(async () => undefined),
    listen: (path, onValue) => {
      listeners.set(path, onValue);
      return () => stops.push(path);
    },
  };
  return { port, listeners, stops };
}

describe("deferredRelayDatabase", () => {
  it("loads the port once, on first use, and passes every operation on", async () => {
    const { port, listeners } = fakePort();
    const load = vi.fn(async () => port);
    const database = deferredRelayDatabase(load, vi.fn());
    expect(load).not.toHaveBeenCalled();

    await database.write("relay/a", { status: "pending" });
    expect(await database.read("relay/a")).toBe("value of relay/a");
    const seen: unknown[] = [];
    database.listen("relay/a", (value) => seen.push(value));
    await database.remove("relay/a");
    listeners.get("relay/a")?.("token");

    expect(load).toHaveBeenCalledTimes(1);
    expect(port.write).toHaveBeenCalledWith("relay/a", { status: "pending" });
    expect(port.remove).toHaveBeenCalledWith("relay/a");
    expect(seen).toEqual(["token"]);
  });

  it("subscribes once loaded, and never when unsubscribed before that", async () => {
    const { port, listeners, stops } = fakePort();
    const loading = deferred<RelayDatabasePort>();
    const database = deferredRelayDatabase(() => loading.promise, vi.fn());

    const stopEarly = database.listen("relay/early", () => undefined);
    const stopLater = database.listen("relay/later", () => undefined);
    stopEarly();
    loading.resolve(port);
    await loading.promise;
    await Promise.resolve();

    expect([...listeners.keys()]).toEqual(["relay/later"]);
    stopLater();
    expect(stops).toEqual(["relay/later"]);
  });

  it("reports a failed load, rejects the operations and tries again on the next call", async () => {
    const { port } = fakePort();
    const failure = new Error("chunk failed to load");
    const load = vi.fn<() => Promise<RelayDatabasePort>>().mockRejectedValueOnce(failure).mockResolvedValue(port);
    const log = vi.fn();
    const database = deferredRelayDatabase(load, log);

    database.listen("relay/a", () => undefined);
    await expect(database.write("relay/a", 1)).rejects.toBe(failure);
    expect(log).toHaveBeenCalledWith("Relay callback listener failed:", failure);

    await database.write("relay/a", 2);
    expect(load).toHaveBeenCalledTimes(2);
    expect(port.write).toHaveBeenCalledWith("relay/a", 2);
  });
});

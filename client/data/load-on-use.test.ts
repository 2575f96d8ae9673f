import { describe, expect, it, vi } from "vitest";
import { loadOnUse, startWhenLoaded } from "./load-on-use";

const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

describe("loadOnUse", () => {
  it("loads once for every caller, and again after a failed load", async () => {
    const load = vi.fn().mockRejectedValueOnce(new Error("cancelled")).mockResolvedValue("library");
    const library = loadOnUse(load);
    await expect(library()).rejects.toThrow("cancelled");
    await expect(Promise.all([library(), library()])).resolves.toEqual(["library", "library"]);
    expect(load).toHaveBeenCalledTimes(2);
  });
});

describe("startWhenLoaded", () => {
  it("starts once loaded, and its stop reaches the started subscription once", async () => {
    const stopStarted = vi.fn();
    const start = vi.fn(() => stopStarted);
    const stop = startWhenLoaded(Promise.resolve("db"), start, vi.fn());
    expect(start).not.toHaveBeenCalled();
    await settle();
    expect(start).toHaveBeenCalledWith("db");
    stop();
    stop();
    expect(stopStarted).toHaveBeenCalledTimes(1);
  });

  it.each([
    ["loads", () => Promise.resolve("db")],
    ["fails", () => Promise.reject(new Error("gone"))],
  ])("stopped before the library %s: never starts and reports nothing", async (_case, library) => {
    const start = vi.fn(() => () => {});
    const failed = vi.fn();
    startWhenLoaded(library(), start, failed)();
    await settle();
    expect([start.mock.calls.length, failed.mock.calls.length]).toEqual([0, 0]);
  });

  it("reports a library that cannot be loaded", async () => {
    const failed = vi.fn();
    startWhenLoaded(Promise.reject(new Error("gone")), () => () => {}, failed);
    await settle();
    expect(failed).toHaveBeenCalledWith(new Error("gone"));
  });
});

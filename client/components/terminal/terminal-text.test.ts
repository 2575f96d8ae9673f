import { describe, expect, it } from "vitest";
import { describeError } from "./terminal-text";

describe("describeError", () => {
  const cyclic: Record<string, unknown> = {};
  cyclic.self = cyclic;
  it.each<[string, unknown, string]>([
    ["a native error text unchanged", "Failed to open PTY: out of descriptors", "Failed to open PTY: out of descriptors"],
    ["an error's message", new Error("boom"), "boom"],
    ["an error without a message as JSON", new Error(""), "{}"],
    ["an object as JSON", { code: 7, reason: "no" }, '{"code":7,"reason":"no"}'],
    ["a number as JSON", 42, "42"],
    ["null as JSON", null, "null"],
    ["undefined in its plain form", undefined, "undefined"],
    ["a cycle in its plain form", cyclic, "[object Object]"],
    ["a BigInt in its plain form", 10n, "10"],
  ])("gives %s", (_name, failure, text) => {
    expect(describeError(failure)).toBe(text);
  });
});

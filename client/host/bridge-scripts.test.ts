import { JSDOM } from "jsdom";
import { describe, expect, it } from "vitest";
import names from "./bridge-names.json";
import { installPageBridge } from "./page-bridge";
import { installRelay, LONG_TEXT, type HostMessageHandler, type RelayScope } from "./relay";

const KEY = "0123456789abcdefghij";

/** Both halves on a fresh window, as the host injects them, over a fake message handler. */
function bridgeWorld(answer: (request: { key: string; cmd: string; args: unknown }) => unknown) {
  const scope = new JSDOM("").window as unknown as RelayScope;
  const requests: string[] = [];
  const handler: HostMessageHandler = {
    postMessage: async (request) => {
      requests.push(request);
      return answer(JSON.parse(request));
    },
  };
  scope.webkit = { messageHandlers: { [names.messageHandler]: handler } };
  installRelay(scope, KEY);
  installPageBridge(scope, "main");
  const host = scope.__QLM_HOST__!;
  return { scope, host, requests };
}

describe("page bridge and relay", () => {
  it("carries the call to the host with the key and settles with its value", async () => {
    const { host, requests } = bridgeWorld(({ cmd, args }) => ({ cmd, args }));
    await expect(host.invoke("read_pty", { id: 3 })).resolves.toEqual({ cmd: "read_pty", args: { id: 3 } });
    await expect(host.invoke("spawn_pty", undefined as never)).resolves.toEqual({ cmd: "spawn_pty", args: {} });
    expect(requests.map((r) => JSON.parse(r))).toEqual([
      { key: KEY, cmd: "read_pty", args: { id: 3 } },
      { key: KEY, cmd: "spawn_pty", args: {} },
    ]);
  });

  const long = "x".repeat(LONG_TEXT);
  // [answer, the answer, how many of its texts travel ahead of the reply]
  const answers: [string, unknown, number][] = [
    ["a short text", "x".repeat(LONG_TEXT - 1), 0],
    ["a long text", long, 1],
    ["an object with a long member", { output: long, running: true, statusMessage: null }, 1],
    ["an object with several long members", { a: long, b: `${long}y`, c: "short" }, 2],
    ["an array holding a long text", [long], 0],
    ["null", null, 0],
    ["a number", 7, 0],
  ];
  it.each(answers)("gives the page %s as the host answered it", async (_, value, ahead) => {
    const { scope, host } = bridgeWorld(() => structuredClone(value));
    const sentAhead: unknown[] = [];
    scope.addEventListener(names.textEvent, (event) => sentAhead.push((event as CustomEvent).detail));
    await expect(host.invoke("x", {})).resolves.toEqual(value);
    expect(sentAhead).toHaveLength(ahead);
  });

  it.each([
    ["an error", new Error("PTY session 9 not found"), "PTY session 9 not found"],
    ["a text", "Command not allowed", "Command not allowed"],
  ])("rejects with the text of %s the host fails with", async (_, failure, text) => {
    const { host } = bridgeWorld(() => {
      throw failure;
    });
    await expect(host.invoke("read_pty", { id: 9 })).rejects.toBe(text);
  });

  it("rejects arguments that cannot be sent, without reaching the host", async () => {
    const { host, requests } = bridgeWorld(() => null);
    await expect(host.invoke("x", { big: 1n })).rejects.toMatch(/BigInt/);
    expect(requests).toEqual([]);
  });

  it("rejects an answer whose texts sent ahead do not match it", async () => {
    const { scope, host } = bridgeWorld(() => new Promise(() => {}));
    const call = host.invoke("x", {});
    scope.dispatchEvent(new scope.CustomEvent(names.replyEvent, { detail: { id: 1, ok: true, value: "", texts: [null] } }));
    await expect(call).rejects.toBe("Malformed bridge answer");
  });

  it("ignores calls it cannot read and replies to no call", async () => {
    const { scope, host, requests } = bridgeWorld(() => "answer");
    for (const detail of [{ id: 1 }, "not json", JSON.stringify({ cmd: "x" }), JSON.stringify(null)]) {
      scope.dispatchEvent(new scope.CustomEvent(names.callEvent, { detail }));
    }
    scope.dispatchEvent(new scope.CustomEvent(names.replyEvent, { detail: { id: 42, ok: true, value: 1 } }));
    expect(requests).toEqual([]);
    await expect(host.invoke("x", {})).resolves.toBe("answer");
  });

  it("defines a read-only desktop flag and a frozen bridge naming the window", () => {
    const { scope, host } = bridgeWorld(() => null);
    expect(scope.__QLM_DESKTOP__).toBe(true);
    expect(host.window).toBe("main");
    expect(Object.isFrozen(host)).toBe(true);
    expect(() => Object.defineProperty(scope, "__QLM_HOST__", { value: {} })).toThrow(TypeError);
    expect(() => Object.defineProperty(scope, "__QLM_DESKTOP__", { value: false })).toThrow(TypeError);
  });
});

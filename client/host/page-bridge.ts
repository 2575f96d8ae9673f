// The page-world half of the bridge, injected by the host before any page script runs: defines
// the read-only desktop flag and the frozen bridge object, sends each call to the relay as JSON
// text in a call event and settles it from the relay's reply event. Long texts of an answer
// arrive ahead of the reply in text events and are put back where the relay took them from.

import names from "./bridge-names.json";

/** What the relay sends back for one call (a copy made by the structured clone). */
interface BridgeReply {
  id: number;
  ok: boolean;
  value?: unknown;
  error?: unknown;
  /** Where each text sent ahead was taken from: a member name, or null for the answer itself. */
  texts?: unknown;
}

interface PendingCall {
  resolve(value: unknown): void;
  reject(reason: unknown): void;
}

/** Defines `__QLM_DESKTOP__` and `__QLM_HOST__` on `scope`, the bridge naming `windowLabel`. */
export function installPageBridge(scope: Window & typeof globalThis, windowLabel: string): void {
  const pending = new Map<number, PendingCall>();
  let nextId = 1;
  let texts: string[] = [];
  scope.addEventListener(names.textEvent, (event) => {
    const detail = (event as CustomEvent).detail;
    if (typeof detail === "string") texts.push(detail);
  });
  scope.addEventListener(names.replyEvent, (event) => {
    const carried = texts;
    texts = [];
    const message = (event as CustomEvent<BridgeReply>).detail;
    const call = message && typeof message === "object" && pending.get(message.id);
    if (!call) return;
    pending.delete(message.id);
    if (!message.ok) {
      call.reject(message.error);
      return;
    }
    // The long texts sent ahead go back where they were taken from: the answer itself, or a
    // member of it.
    let value = message.value;
    const lifted: unknown[] = Array.isArray(message.texts) ? message.texts : [];
    if (lifted.length !== carried.length) {
      call.reject("Malformed bridge answer");
      return;
    }
    lifted.forEach((key, index) => {
      if (key === null) value = carried[index];
      else if (value && typeof value === "object") {
        Object.defineProperty(value, key as PropertyKey, {
          value: carried[index],
          writable: true,
          enumerable: true,
          configurable: true,
        });
      }
    });
    call.resolve(value);
  });
  const bridge = Object.freeze({
    window: windowLabel,
    invoke(cmd: string, args: unknown = {}, _options?: unknown): Promise<unknown> {
      return new Promise((resolve, reject) => {
        const id = nextId++;
        pending.set(id, { resolve, reject });
        try {
          const detail = JSON.stringify({ id, cmd, args: args === undefined ? {} : args });
          scope.dispatchEvent(new scope.CustomEvent(names.callEvent, { detail }));
        } catch (error) {
          pending.delete(id);
          reject(String((error && (error as Error).message) || error));
        }
      });
    },
  });
  const fixed = { writable: false, configurable: false, enumerable: false };
  Object.defineProperty(scope, "__QLM_DESKTOP__", { value: true, ...fixed });
  Object.defineProperty(scope, "__QLM_HOST__", { value: bridge, ...fixed });
}

// The isolated-world half of the bridge, injected by the host: it alone holds the per-process
// key and can reach the host's message handler. It takes each call event from the page, asks
// the host, and answers in a reply event; the page receives a copy of the reply, as an object
// made in this world reaches another world only as a structured clone. Long texts of the answer
// go ahead in text events of their own: a string is shared by both worlds as it is, where one
// inside the reply would be copied twice more.

import names from "./bridge-names.json";

/** A text at least this long is sent ahead of the reply. */
export const LONG_TEXT = 4096;

/** The host's message handler as this world sees it: it answers with the command's value. */
export interface HostMessageHandler {
  postMessage(request: string): Promise<unknown>;
}

/** The relay's view of its world's window: the standard one plus WebKit's message handlers. */
export type RelayScope = Window &
  typeof globalThis & { webkit: { messageHandlers: Record<string, HostMessageHandler> } };

/** Relays the page's calls on `scope` to the host's message handler, with `bridgeKey`. */
export function installRelay(scope: RelayScope, bridgeKey: string): void {
  const handler = scope.webkit.messageHandlers[names.messageHandler];
  const reply = (detail: unknown) => scope.dispatchEvent(new scope.CustomEvent(names.replyEvent, { detail }));
  const sendText = (text: string) => scope.dispatchEvent(new scope.CustomEvent(names.textEvent, { detail: text }));
  // Sends the answer's long texts ahead (the answer itself, or members of an answer that is a
  // plain object) and returns where each was taken from, null for the answer itself.
  const liftTexts = (value: unknown): (string | null)[] => {
    if (typeof value === "string") {
      if (value.length < LONG_TEXT) return [];
      sendText(value);
      return [null];
    }
    if (!value || typeof value !== "object" || Array.isArray(value)) return [];
    const members = value as Record<string, unknown>;
    const lifted: string[] = [];
    for (const key of Object.keys(members)) {
      const member = members[key];
      if (typeof member === "string" && member.length >= LONG_TEXT) {
        sendText(member);
        members[key] = "";
        lifted.push(key);
      }
    }
    return lifted;
  };
  scope.addEventListener(names.callEvent, async (event) => {
    const detail = (event as CustomEvent).detail;
    if (typeof detail !== "string") return;
    let message;
    try {
      message = JSON.parse(detail);
    } catch {
      return;
    }
    if (!message || typeof message.id !== "number") return;
    const id = message.id;
    try {
      const request = JSON.stringify({
        key: bridgeKey,
        cmd: message.cmd,
        args: message.args === undefined ? {} : message.args,
      });
      const value = await handler.postMessage(request);
      const texts = liftTexts(value);
      reply({ id, ok: true, value: texts[0] === null ? "" : value, texts });
    } catch (error) {
      const text = error && typeof (error as Error).message === "string" ? (error as Error).message : String(error);
      reply({ id, ok: false, error: text });
    }
  });
}

// Page side of the command bridge. The host defines two read-only globals before any page
// script runs: a desktop flag and a bridge object naming the window. Calls travel through
// the host's isolated script world, which adds the per-process key; rejections arrive here
// as plain error texts.

import names from "./bridge-names.json";

export interface HostBridge {
  readonly window: string;
  invoke(command: string, args: Record<string, unknown>, options?: unknown): Promise<unknown>;
}

declare global {
  interface Window {
    __QLM_DESKTOP__?: boolean;
    __QLM_HOST__?: HostBridge;
  }
}

/** The event the host dispatches on `window` for every host-to-page event. */
export const HOST_EVENT = names.hostEvent;

/** Unwraps a rejection to the text the command gave: WebKit delivers host errors as `Error`. */
export function rejectionText(reason: unknown): unknown {
  if (typeof reason === "string") return reason;
  if (reason instanceof Error) return reason.message;
  return reason;
}

/** Calls a native command by name; rejects with the command's error text. */
export async function invoke<T = unknown>(
  command: string,
  args: Record<string, unknown> = {},
  options?: unknown,
): Promise<T> {
  const bridge = window.__QLM_HOST__;
  if (!bridge) throw "The desktop host is not available";
  try {
    return (await bridge.invoke(command, args, options)) as T;
  } catch (reason) {
    throw rejectionText(reason);
  }
}

/** True exactly when the host's desktop flag is set. */
export function isDesktopHost(): boolean {
  return Boolean(window.__QLM_DESKTOP__);
}

/** True inside the desktop host: the flag is set or the bridge object is present. */
export function inDesktopHost(): boolean {
  return isDesktopHost() || "__QLM_HOST__" in window;
}

/** Listens to a host event by name; returns the function that stops listening. */
export function listen<T = unknown>(event: string, handler: (payload: T) => void): () => void {
  const onEvent = (e: Event) => {
    const detail = (e as CustomEvent<{ event: string; payload: T }>).detail;
    if (detail && detail.event === event) handler(detail.payload);
  };
  window.addEventListener(HOST_EVENT, onEvent);
  return () => window.removeEventListener(HOST_EVENT, onEvent);
}

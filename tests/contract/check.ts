// Small assertions that work the same in Node and in the browser bundle, and
// a watcher that collects the values an onValue subscription delivers.

import { Timestamp } from "firebase/firestore/lite";

/** Turns SDK values into plain JSON so they compare structurally (timestamps as [seconds, nanos]). */
export function plain(x: unknown): unknown {
  if (x instanceof Timestamp) return { $timestamp: [x.seconds, x.nanoseconds] };
  if (Array.isArray(x)) return x.map(plain);
  if (x && typeof x === "object") {
    const out: Record<string, unknown> = {};
    for (const k of Object.keys(x).sort()) out[k] = plain((x as Record<string, unknown>)[k]);
    return out;
  }
  return x;
}

export function same(a: unknown, b: unknown): boolean {
  return JSON.stringify(plain(a)) === JSON.stringify(plain(b));
}

export function expectEqual(actual: unknown, expected: unknown, what: string): void {
  if (!same(actual, expected))
    throw new Error(`${what}: expected ${JSON.stringify(plain(expected))}, got ${JSON.stringify(plain(actual))}`);
}

export function expectTrue(condition: boolean, what: string): void {
  if (!condition) throw new Error(`${what}: expected to hold`);
}

export async function expectRejects(promise: Promise<unknown>, code: string, what: string): Promise<void> {
  try {
    await promise;
  } catch (err) {
    const actual = (err as { code?: string }).code;
    if (actual !== code) throw new Error(`${what}: expected error code ${code}, got ${actual} (${(err as Error).message})`);
    return;
  }
  throw new Error(`${what}: expected the call to fail with ${code}, but it succeeded`);
}

export async function expectRejectsWithMessage(promise: Promise<unknown>, text: string, what: string): Promise<void> {
  try {
    await promise;
  } catch (err) {
    const message = err instanceof Error ? err.message : String(err);
    if (!message.includes(text)) throw new Error(`${what}: expected an error saying ${JSON.stringify(text)}, got ${JSON.stringify(message)}`);
    return;
  }
  throw new Error(`${what}: expected the call to fail, but it succeeded`);
}

// Only a guard against a hang: every wait normally ends as soon as the value arrives.
const HANG_GUARD_MS = 15_000;

/** Collects every value a subscription delivers and lets a test wait for a given one. */
export class ValueLog {
  readonly values: unknown[] = [];
  private consumed = 0;
  private wake: (() => void) | null = null;

  add(value: unknown): void {
    this.values.push(value);
    this.wake?.();
  }

  /** Waits for the next delivered value (after those already consumed) equal to `expected`. */
  async until(expected: unknown, what: string): Promise<void> {
    await this.next((v) => same(v, expected), `${what} (expected ${JSON.stringify(plain(expected))})`);
  }

  /** Waits for the next delivered value, whatever it is, and returns it. */
  async nextValue(what: string): Promise<unknown> {
    return this.next(() => true, what);
  }

  private async next(accept: (v: unknown) => boolean, what: string): Promise<unknown> {
    const deadline = Date.now() + HANG_GUARD_MS;
    for (;;) {
      while (this.consumed < this.values.length) {
        const v = this.values[this.consumed++];
        if (accept(v)) return v;
      }
      const remaining = deadline - Date.now();
      if (remaining <= 0) throw new Error(`gave up waiting for ${what}; delivered: ${JSON.stringify(this.values.map(plain))}`);
      await new Promise<void>((resolve) => {
        const timer = setTimeout(resolve, remaining);
        this.wake = () => {
          clearTimeout(timer);
          resolve();
        };
      });
      this.wake = null;
    }
  }
}

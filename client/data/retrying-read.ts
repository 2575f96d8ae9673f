// A one-off cloud read that a view shows: loading, failed or loaded. A failed read is tried again
// when the student asks ("Try again") and by itself whenever the connection to the cloud comes
// back, so a view opened offline fills in once the cloud answers. Must be created inside a
// reactive owner: it stops listening for the connection when that owner is disposed.
import { createSignal, onCleanup, type Accessor } from "solid-js";

export type ReadState<T> = { state: "loading" } | { state: "failed"; error: unknown } | { state: "loaded"; value: T };

export interface RetryingRead<T> {
  current: Accessor<ReadState<T>>;
  /** The value once loaded, otherwise undefined. */
  value: Accessor<T | undefined>;
  /** Reads again unless a read is already under way or the value is there. */
  retry(): void;
}

/** `onConnected` calls its argument each time the connection is made again and returns a stop function. */
export function createRetryingRead<T>(
  read: () => Promise<T>,
  onConnected: (run: () => void) => () => void,
  log: (error: unknown) => void,
): RetryingRead<T> {
  const [current, setCurrent] = createSignal<ReadState<T>>({ state: "loading" });
  let reading = false;
  let disposed = false;

  function start(): void {
    reading = true;
    setCurrent({ state: "loading" });
    read().then(
      (value) => {
        reading = false;
        if (!disposed) setCurrent({ state: "loaded", value });
      },
      (error: unknown) => {
        reading = false;
        log(error);
        if (!disposed) setCurrent({ state: "failed", error });
      },
    );
  }

  function retry(): void {
    if (disposed || reading || current().state === "loaded") return;
    start();
  }

  const stopListening = onConnected(() => {
    if (current().state === "failed") retry();
  });
  onCleanup(() => {
    disposed = true;
    stopListening();
  });
  start();

  return {
    current,
    value: () => {
      const now = current();
      return now.state === "loaded" ? now.value : undefined;
    },
    retry,
  };
}

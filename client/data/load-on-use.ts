// A library loaded the first time it is used rather than with the page: the first frame never
// waits for it, and a view's calls made before it has loaded wait for it (or, for subscriptions,
// start once it has).

/** Loads once, on the first call; a failed load is tried again by the next call. */
export function loadOnUse<T>(load: () => Promise<T>): () => Promise<T> {
  let loading: Promise<T> | undefined;
  return () => {
    loading ??= load().catch((error: unknown) => {
      loading = undefined;
      throw error;
    });
    return loading;
  };
}

/**
 * Starts a subscription once its library has loaded and returns its stop at once. Stopped before
 * the library arrives, it never starts; a library that cannot be loaded goes to `failed`.
 */
export function startWhenLoaded<T>(
  library: Promise<T>,
  start: (loaded: T) => () => void,
  failed: (error: unknown) => void,
): () => void {
  let stopped = false;
  let stop: (() => void) | undefined;
  library.then(
    (loaded) => {
      if (!stopped) stop = start(loaded);
    },
    (error: unknown) => {
      if (!stopped) failed(error);
    },
  );
  return () => {
    if (stopped) return;
    stopped = true;
    stop?.();
  };
}

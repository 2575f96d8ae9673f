// How long the terminal panel waits between two reads of its session's output: quick while output
// flows or the student types, slowing down by doubling while the shell is quiet.

export const POLL_MIN_MS = 33;
export const POLL_MAX_MS = 400;

/**
 * A read at least this long means the program prints faster than the panel polls: the next read
 * goes out at once, before the widget starts on the text, so the native side prepares the next
 * chunk while the widget works on this one.
 */
export const READ_AHEAD_CHARS = 64 * 1024;

/** What a read of the session's output came back with. */
export type ReadOutcome = "output" | "empty" | "failed";

/**
 * The delay before the next read, once a read has finished with `outcome`. Keys typed while the
 * read was outstanding keep the next read quick, so their echo is not held back by an empty read.
 */
export function delayAfterRead(delay: number, outcome: ReadOutcome, typedDuringRead = false): number {
  switch (outcome) {
    case "output":
      return POLL_MIN_MS;
    case "failed":
      return POLL_MAX_MS;
    case "empty":
      return typedDuringRead ? POLL_MIN_MS : Math.min(delay * 2, POLL_MAX_MS);
  }
}

/**
 * Whether input should bring the next read forward to POLL_MIN_MS from now. Not while a read is
 * outstanding (its end schedules the next one), and not when the pending read is due sooner
 * anyway, so that steady typing cannot keep pushing the read back.
 */
export function pollSoonerAfterInput(reading: boolean, pendingDueInMs: number | null): boolean {
  return !reading && (pendingDueInMs === null || pendingDueInMs > POLL_MIN_MS);
}

/** Whether a read that returned `outputChars` characters is followed at once by the next. */
export function readsAhead(outputChars: number): boolean {
  return outputChars >= READ_AHEAD_CHARS;
}

// How long the terminal panel waits between two reads of its session's output: quick while output
// flows or the student types, slowing down by doubling while the shell is quiet.

export const POLL_MIN_MS = 33;
export const POLL_MAX_MS = 400;

/**
 * How soon a read follows typed input. The shell's echo is usually back within a few
 * milliseconds, so waiting the full POLL_MIN_MS would add most of it to every key's echo; if the
 * echo is not there yet, the following reads come after 8, 16, 32 … ms.
 */
export const ECHO_READ_MS = 4;

/**
 * A read at least this long means the program prints faster than the panel polls: the next read
 * goes out at once, before the widget starts on the text, so the native side prepares the next
 * chunk while the widget works on this one.
 */
export const READ_AHEAD_CHARS = 32 * 1024;

/** What a read of the session's output came back with. */
export type ReadOutcome = "output" | "empty" | "failed";

/**
 * The delay before the next read, once a read has finished with `outcome`. Keys typed while the
 * read was outstanding bring the next read to ECHO_READ_MS, so their echo is not held back; so
 * does output that arrives within POLL_MIN_MS of typed input, as the echo may come right behind
 * it. Typed input sets `delay` to ECHO_READ_MS, so empty reads after it double from there.
 */
export function delayAfterRead(delay: number, outcome: ReadOutcome, typedDuringRead = false, inputRecent = false): number {
  if (outcome === "failed") return POLL_MAX_MS;
  if (typedDuringRead) return ECHO_READ_MS;
  if (outcome === "output") return inputRecent ? ECHO_READ_MS : POLL_MIN_MS;
  return Math.min(delay * 2, POLL_MAX_MS);
}

/**
 * Whether input should bring the next read forward to ECHO_READ_MS from now. Not while a read is
 * outstanding (its end schedules the next one), and not when the pending read is due sooner
 * anyway, so that steady typing cannot keep pushing the read back.
 */
export function pollSoonerAfterInput(reading: boolean, pendingDueInMs: number | null): boolean {
  return !reading && (pendingDueInMs === null || pendingDueInMs > ECHO_READ_MS);
}

/** Whether a read that returned `outputChars` characters is followed at once by the next. */
export function readsAhead(outputChars: number): boolean {
  return outputChars >= READ_AHEAD_CHARS;
}

/**
 * Whether input holds a key that interrupts a program in the terminal's usual settings (Ctrl+C,
 * Ctrl+\, Ctrl+Z). The session decides whether it really did (its settings may differ); the
 * read that follows at once tells.
 */
export function mayInterrupt(data: string): boolean {
  return /[\x03\x1c\x1a]/.test(data);
}

// How much output the terminal widget has been handed and not yet processed, and whether the
// panel may read more meanwhile. The bound is in chunks and, once the widget's pace is known, in
// time: text that is slow to process (a flood of short lines scrolls the screen for every line)
// is read further ahead only while the widget has little left to do, so what still has to be
// shown after Ctrl+C stays short.

/** How many chunks of output the widget may hold unprocessed before reading is held back. */
export const CHUNKS_IN_WIDGET = 2;

/** With more than this much of the widget's work queued (at its last pace), reading waits. */
export const WIDGET_BACKLOG_MS = 150;

/** Only a chunk this long gives a pace worth keeping; short ones are mostly fixed cost. */
export const PACE_MIN_CHARS = 64 * 1024;

export class WidgetBacklog {
  private readonly chunks: { chars: number; at: number }[] = [];
  private lastDoneAt = -Infinity;
  private charsPerMs: number | undefined;

  /** Chunks handed to the widget and not yet processed. */
  get count(): number {
    return this.chunks.length;
  }

  /** A chunk of `chars` characters was handed to the widget at `now`. */
  added(chars: number, now: number): void {
    this.chunks.push({ chars, at: now });
  }

  /** The widget has processed its oldest chunk (chunks are processed in order). */
  processed(now: number): void {
    const chunk = this.chunks.shift();
    if (!chunk) return;
    // The widget started on it when it was handed over or when the one before was done.
    const began = Math.max(chunk.at, this.lastDoneAt);
    this.lastDoneAt = now;
    if (chunk.chars >= PACE_MIN_CHARS && now > began) this.charsPerMs = chunk.chars / (now - began);
  }

  /** Whether another read may go out while the widget works on what it holds. */
  hasRoom(): boolean {
    if (this.chunks.length === 0) return true;
    if (this.chunks.length >= CHUNKS_IN_WIDGET) return false;
    if (this.charsPerMs === undefined) return true;
    const queued = this.chunks.reduce((sum, chunk) => sum + chunk.chars, 0);
    return queued / this.charsPerMs <= WIDGET_BACKLOG_MS;
  }
}

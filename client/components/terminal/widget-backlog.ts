// The terminal panel's output on its way into the widget: what the widget is working on, what
// waits in the page for it, and whether the panel may read more meanwhile.
//
// The widget's cost per write is large and mostly fixed (each write ends with a redraw), so text
// that arrives while the widget is busy waits and goes in as one write when it is done: the
// faster the output comes, the larger the writes. The page's share is bounded in time once the
// widget's pace is known: reading goes on only while what the page holds is under
// WIDGET_BACKLOG_MS of the widget's work, so text that is slow to process (a flood of short
// lines scrolls the screen for every line) is not read far ahead and what still has to be shown
// after Ctrl+C stays short. Until the pace is known the page holds at most two chunks, and never
// more than PAGE_MAX_CHARS characters.

/** With more than this much of the widget's work held in the page (at its last pace), reading waits. */
export const WIDGET_BACKLOG_MS = 150;

/** The most characters the page holds for the widget, whatever its pace. */
export const PAGE_MAX_CHARS = 4 * 1024 * 1024;

/**
 * The widget works through a write without a break, so a write is cut into pieces of at most
 * this much work at its pace: keys and the page's other work get in between.
 */
export const WRITE_SLICE_MS = 100;

/** Only a write this long gives a pace worth keeping; short ones are mostly fixed cost. */
export const PACE_MIN_CHARS = 64 * 1024;

export class WidgetBacklog {
  private writing: { chars: number; at: number } | undefined;
  private waiting: string[] = [];
  private charsPerMs: number | undefined;

  /** Whether the widget is working on a write. */
  get busy(): boolean {
    return this.writing !== undefined;
  }

  /** A read's text that waits for the widget to be free. */
  wait(text: string): void {
    this.waiting.push(text);
  }

  /** Takes everything that waits, as one text ("" when nothing does). */
  takeWaiting(): string {
    const text = this.waiting.join("");
    this.waiting = [];
    return text;
  }

  /** A write of `chars` characters went to the widget at `now`. */
  handedOver(chars: number, now: number): void {
    this.writing = { chars, at: now };
  }

  /** The widget finished its write at `now`. */
  processed(now: number): void {
    const write = this.writing;
    this.writing = undefined;
    if (write && write.chars >= PACE_MIN_CHARS && now > write.at) this.charsPerMs = write.chars / (now - write.at);
  }

  /** The longest piece of text to hand the widget at once: WRITE_SLICE_MS at its last pace. */
  sliceChars(): number {
    return this.charsPerMs === undefined ? Infinity : Math.max(PACE_MIN_CHARS, Math.floor(this.charsPerMs * WRITE_SLICE_MS));
  }

  /** Whether another read may go out now. */
  hasRoom(): boolean {
    const held = this.waiting.reduce((sum, text) => sum + text.length, this.writing?.chars ?? 0);
    if (held === 0) return true;
    if (held >= PAGE_MAX_CHARS) return false;
    if (this.charsPerMs === undefined) return this.waiting.length === 0;
    return held / this.charsPerMs <= WIDGET_BACKLOG_MS;
  }
}

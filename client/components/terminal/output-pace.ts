// How the terminal's output is cut into slices for the widget, and how much of it the page holds.
//
// The widget works through each write without a break, so a write is one task of the page's: a
// slice is sized to take about SLICE_MS at the pace the widget really showed on the slices
// before it, and keys, clicks, timers and a frame get in between slices. The widget's cost is
// mostly per line (each line feed scrolls its buffer), so work is counted in units: characters
// plus LINE_UNITS for each line feed. Counted that way a flood of `yes` and a coloured listing
// cost about the same per unit, where per character they differ twentyfold; a pace measured on
// one therefore still holds for the other when the output changes.
//
// The page reads more only while what it holds is under HOLD_MS of the widget's work, so a flood
// piles nothing up in the page. (What it holds does not delay Ctrl+C: output read before an
// interrupt key is dropped, as the terminal drops its own.)
//
// A slice plus the frame drawn after it is the longest the page stays busy. Shorter slices would
// shorten that, but each is followed by a frame: 20 ms slices (handed over in tasks of their own,
// without the 4 ms a browser holds back a timer set inside a chain of timers) cost the panel about
// a third of its throughput in a full benchmark run.

/** The widget time one slice is sized to take. */
export const SLICE_MS = 30;

/** Another read goes out while the page holds less than this much of the widget's work. */
export const HOLD_MS = 60;

/** A line feed costs the widget about as much as this many characters. */
export const LINE_UNITS = 48;

/** The first slice, before the widget's pace is known. */
export const FIRST_SLICE_UNITS = 32 * 1024;

/** Slices never shrink below this (its cost is mostly the widget's fixed cost per write) … */
export const MIN_SLICE_UNITS = 4 * 1024;

/** … nor grow above this, nor to more than GROWTH times the slice before. */
export const MAX_SLICE_UNITS = 4 * 1024 * 1024;
export const GROWTH = 2;

/** The most characters the page holds for the widget, whatever its pace. */
export const PAGE_MAX_CHARS = 4 * 1024 * 1024;

/** The widget's work in `text` between `from` and `to`: characters plus LINE_UNITS per line feed. */
export function workUnits(text: string, from = 0, to = text.length): number {
  let units = to - from;
  for (let at = text.indexOf("\n", from); at !== -1 && at < to; at = text.indexOf("\n", at + 1)) units += LINE_UNITS;
  return units;
}

/**
 * Where a slice of about `units` of work that starts at `from` ends: at least one character
 * further, never between the two halves of a character outside the basic plane.
 */
export function sliceEnd(text: string, from: number, units: number): number {
  let end = from;
  let left = units;
  while (end < text.length && left > 0) {
    const newline = text.indexOf("\n", end);
    const run = (newline === -1 ? text.length : newline) - end;
    if (run >= left) {
      end += left;
      break;
    }
    end += run;
    left -= run;
    if (newline === -1) break;
    end += 1;
    left -= 1 + LINE_UNITS;
  }
  end = Math.min(Math.max(end, from + 1), text.length);
  const last = text.charCodeAt(end - 1);
  if (end < text.length && last >= 0xd800 && last <= 0xdbff) end += 1;
  return end;
}

/**
 * The pace counts as the slowest of this many latest slices: a slice that happened to be quick
 * (the page had the processor to itself for a moment) does not make the next one too long.
 */
export const PACE_SLICES = 4;

/** The widget's pace as its slices showed it, and the size of the next slice. */
export class OutputPace {
  private unitsPerMs: number | undefined;
  private recent: number[] = [];
  private budget = FIRST_SLICE_UNITS;

  /** The work the next slice should hold. */
  sliceUnits(): number {
    return this.budget;
  }

  /**
   * A slice of `units` took the widget `ms` (the clock ticks in whole milliseconds). A slice much
   * smaller than the budget (the output ran short) tells little, unless it was slow.
   */
  measured(units: number, ms: number): void {
    if (units < this.budget / 2 && ms < SLICE_MS) return;
    this.recent = [...this.recent.slice(1 - PACE_SLICES), units / Math.max(ms, 1)];
    this.unitsPerMs = Math.min(...this.recent);
    const byPace = this.unitsPerMs * SLICE_MS;
    this.budget = Math.round(Math.min(Math.max(Math.min(this.budget * GROWTH, byPace), MIN_SLICE_UNITS), MAX_SLICE_UNITS));
  }

  /**
   * Whether another read may go out while the page holds `units` of work in `chars` characters
   * in `texts` texts (the one the widget is working on included). Until the pace is known, the
   * page holds at most one text besides the one being worked on.
   */
  mayRead(units: number, chars: number, texts: number): boolean {
    if (chars === 0) return true;
    if (chars >= PAGE_MAX_CHARS) return false;
    if (this.unitsPerMs === undefined) return texts <= 1;
    return units / this.unitsPerMs < HOLD_MS;
  }
}

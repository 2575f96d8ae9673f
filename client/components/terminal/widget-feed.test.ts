// The feed against a widget that processes each write only when the test says so, on fake time.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { FIRST_SLICE_UNITS, SLICE_MS, workUnits } from "./output-pace";
import type { TerminalWidget } from "./terminal-widget";
import { WidgetFeed } from "./widget-feed";

class HeldWidget implements TerminalWidget {
  cols = 80;
  rows = 24;
  writes: { data: string; done?: () => void }[] = [];
  shown: string[] = [];
  fit() {}
  onInput() {}
  watchSize() {
    return () => undefined;
  }
  dispose() {}
  write(data: string, done?: () => void) {
    this.writes.push({ data, done });
  }
  /** The slices handed over and not yet processed. */
  get outstanding() {
    return this.writes.filter((write) => write.data !== "").length;
  }
  /** Reaches the next slice, works on it for `ms` and finishes it; answers its work in units. */
  process(ms: number): number {
    for (;;) {
      const write = this.writes.shift();
      if (!write) throw new Error("nothing to process");
      if (write.data === "") {
        write.done?.();
        continue;
      }
      vi.advanceTimersByTime(ms);
      this.shown.push(write.data);
      write.done?.();
      return workUnits(write.data);
    }
  }
}

let widget: HeldWidget;
let rooms: number;
let feed: WidgetFeed;

beforeEach(() => {
  vi.useFakeTimers({ now: 0 });
  widget = new HeldWidget();
  rooms = 0;
  feed = new WidgetFeed(widget, () => rooms++, undefined, (run) => run());
});

afterEach(() => {
  vi.useRealTimers();
});

const yes = (lines: number) => "y\r\n".repeat(lines);

describe("widget feed", () => {
  it("shows every text in order, one slice at a time", () => {
    const texts = [yes(5000), "\x1b[32mok\x1b[0m\r\n", "z".repeat(300_000), yes(10)];
    for (const text of texts) feed.push(text);
    while (widget.writes.length) {
      expect(widget.outstanding).toBe(1);
      widget.process(10);
    }
    expect(widget.shown.join("")).toBe(texts.join(""));
    expect(feed.busy).toBe(false);
  });

  it("sizes each slice by the time the one before took", () => {
    feed.push(yes(100_000));
    // The first slice holds the first budget; SLICE_MS for it keeps the size; twice that halves
    // it; a quick one after that does not make the next larger while the slow one is recent.
    const units = [widget.process(SLICE_MS), widget.process(2 * SLICE_MS), widget.process(1), widget.process(1)];
    expect(units[0]).toBeGreaterThanOrEqual(FIRST_SLICE_UNITS);
    expect(units[0]).toBeLessThan(FIRST_SLICE_UNITS + 51);
    expect(Math.abs(units[1] - units[0])).toBeLessThan(51);
    expect(Math.abs(units[2] - units[1] / 2)).toBeLessThan(51);
    expect(Math.abs(units[3] - units[2])).toBeLessThan(51);
  });

  it("tells when the page may read again, as the widget catches up", () => {
    feed.push(yes(100_000));
    expect(feed.hasRoom()).toBe(true);
    feed.push(yes(100_000));
    expect(feed.hasRoom()).toBe(false);
    // At 1 ms per slice the two texts are soon less than 60 ms of work.
    let processed = 0;
    while (rooms === 0) {
      widget.process(1);
      processed++;
    }
    expect(processed).toBeGreaterThan(1);
    expect(feed.hasRoom()).toBe(true);
  });

  it("does not time a slice the widget reached at once, inside the call", () => {
    // As the widget does for its first write after typed input: the marker is processed in the
    // call and the slice later, after other work.
    const eager = new HeldWidget();
    eager.write = (data, done) => (data === "" ? done?.() : void eager.writes.push({ data, done }));
    const eagerFeed = new WidgetFeed(eager, () => undefined, undefined, (run) => run());
    eagerFeed.push(yes(100_000));
    const first = eager.process(5_000);
    expect(Math.abs(eager.process(5) - first)).toBeLessThan(51);
  });

  it("hands the next slice over in a task of its own, not from the widget's callback", () => {
    const tasks: (() => void)[] = [];
    const yielding = new WidgetFeed(widget, () => undefined, undefined, (run) => tasks.push(run));
    yielding.push(yes(100_000));
    widget.process(30);
    expect(widget.outstanding).toBe(0);
    // Text pushed meanwhile waits its turn too.
    yielding.push("tail");
    expect(widget.outstanding).toBe(0);
    tasks.shift()!();
    expect(widget.outstanding).toBe(1);
  });

  it("drops what it holds and has not handed over, keeping the slice the widget works on", () => {
    feed.push(yes(100_000));
    feed.push("before\r\n");
    const working = widget.writes.find((write) => write.data !== "")!.data;
    feed.dropHeld();
    expect(feed.hasRoom()).toBe(true);
    feed.push("after\r\n");
    while (widget.writes.length) widget.process(10);
    expect(widget.shown.join("")).toBe(working + "after\r\n");
  });

  it("once disposed, drops what waits and ignores the widget's late callbacks", () => {
    feed.push(yes(100_000));
    feed.dispose();
    widget.process(1);
    expect(widget.writes).toEqual([]);
    feed.push("more");
    expect(widget.writes).toEqual([]);
  });
});

import { describe, expect, it } from "vitest";
import { CHUNKS_IN_WIDGET, PACE_MIN_CHARS, WIDGET_BACKLOG_MS, WidgetBacklog } from "./widget-backlog";

const MiB = 1024 * 1024;

describe("widget backlog", () => {
  it("holds two chunks at most, and 150 ms of work once the pace is known", () => {
    expect([CHUNKS_IN_WIDGET, WIDGET_BACKLOG_MS, PACE_MIN_CHARS]).toEqual([2, 150, 64 * 1024]);
  });

  // Each row: events in order ("add N@T": a chunk of N characters handed over at T ms; "done@T":
  // the oldest chunk processed at T) and whether another read may go out after the last one.
  const table: [string, string[], boolean][] = [
    ["an empty widget always has room", [], true],
    ["one chunk of unknown pace leaves room for a read ahead", [`add ${MiB}@0`], true],
    ["two chunks fill it whatever the pace", [`add ${MiB}@0`, `done@10`, `add 100@20`, `add 100@21`], false],
    ["a fast pace keeps reading ahead (1 MiB in 80 ms)", [`add ${MiB}@0`, `done@80`, `add ${MiB}@90`], true],
    ["a slow pace waits (1 MiB in 250 ms)", [`add ${MiB}@0`, `done@250`, `add ${MiB}@260`], false],
    ["a slow pace still reads when the widget is empty", [`add ${MiB}@0`, `done@250`], true],
    ["a small chunk after a slow one is read ahead of", [`add ${MiB}@0`, `done@250`, `add 100000@300`], true],
    // The second chunk waited behind the first: its pace counts from when the first was done.
    ["a chunk's pace counts from when the widget could start on it", [`add ${MiB}@0`, `add ${MiB}@10`, `done@90`, `done@170`, `add ${MiB}@180`], true],
    ["short chunks do not set the pace (mostly fixed cost)", [`add 1000@0`, `done@50`, `add ${MiB}@60`], true],
    ["the latest pace counts", [`add ${MiB}@0`, `done@250`, `add ${MiB}@300`, `done@380`, `add ${MiB}@400`], true],
  ];

  it.each(table)("%s", (_name, events, room) => {
    const backlog = new WidgetBacklog();
    for (const event of events) {
      const [what, at] = event.split("@");
      if (what === "done") backlog.processed(Number(at));
      else backlog.added(Number(what.split(" ")[1]), Number(at));
    }
    expect(backlog.hasRoom()).toBe(room);
  });

  it("counts what it holds, and a spurious completion changes nothing", () => {
    const backlog = new WidgetBacklog();
    backlog.processed(5);
    backlog.added(10, 6);
    expect(backlog.count).toBe(1);
    backlog.processed(7);
    backlog.processed(8);
    expect(backlog.count).toBe(0);
    expect(backlog.hasRoom()).toBe(true);
  });
});

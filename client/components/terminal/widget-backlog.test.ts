import { describe, expect, it } from "vitest";
import { WidgetBacklog } from "./widget-backlog";

const MiB = 1024 * 1024;

describe("widget backlog", () => {
  // Each row: events in order ("write N@T": N characters handed to the widget at T ms; "wait N":
  // a read's N characters wait for the widget; "done@T": the widget finished its write at T;
  // "take": what waits is taken to be handed over) and whether another read may go out after the
  // last one.
  const table: [string, string[], boolean][] = [
    ["an idle widget always has room", [], true],
    ["a write of unknown pace leaves room for one read ahead", [`write ${MiB}@0`], true],
    ["until the pace is known, one chunk waiting fills it", [`write ${MiB}@0`, `wait 100`], false],
    ["a fast pace keeps reading ahead (1 MiB in 40 ms)", [`write ${MiB}@0`, `done@40`, `write ${MiB}@50`, `wait ${MiB}`], true],
    ["up to 150 ms of work at its pace (1 MiB in 100 ms)", [`write ${MiB}@0`, `done@100`, `write ${MiB}@110`, `wait ${MiB / 2}`], true],
    ["and no more", [`write ${MiB}@0`, `done@100`, `write ${MiB}@110`, `wait ${MiB / 2}`, `wait 1`], false],
    ["a slow pace waits (1 MiB in 250 ms)", [`write ${MiB}@0`, `done@250`, `write ${MiB}@260`], false],
    ["a slow pace still reads when the widget is idle", [`write ${MiB}@0`, `done@250`], true],
    ["a small write after a slow one is read ahead of", [`write ${MiB}@0`, `done@250`, `write 100000@300`], true],
    ["short writes do not set the pace (mostly fixed cost)", [`write 1000@0`, `done@50`, `write ${MiB}@60`], true],
    ["the latest pace counts", [`write ${MiB}@0`, `done@250`, `write ${MiB}@300`, `done@340`, `write ${MiB}@400`], true],
    ["up to 4 MiB at a fast pace", [`write ${MiB}@0`, `done@1`, `write ${3 * MiB}@2`, `wait ${MiB - 1}`], true],
    ["never more than 4 MiB, however fast", [`write ${MiB}@0`, `done@1`, `write ${3 * MiB}@2`, `wait ${MiB}`], false],
    ["taking what waits empties it", [`write ${MiB}@0`, `wait 100`, `done@300`, `take`, `write 100@301`], true],
  ];

  it.each(table)("%s", (_name, events, room) => {
    const backlog = new WidgetBacklog();
    for (const event of events) {
      const [what, at] = event.split("@");
      const [kind, chars] = what.split(" ");
      if (kind === "done") backlog.processed(Number(at));
      else if (kind === "wait") backlog.wait("x".repeat(Number(chars)));
      else if (kind === "take") backlog.takeWaiting();
      else backlog.handedOver(Number(chars), Number(at));
    }
    expect(backlog.hasRoom()).toBe(room);
  });

  it.each([
    ["unknown pace: whole", [], Infinity],
    ["1 MiB in 100 ms: 100 ms of it", [`write ${MiB}@0`, `done@100`], MiB],
    ["1 MiB in 2 s: no less than 64 KiB", [`write ${MiB}@0`, `done@2000`], 64 * 1024],
    ["64 KiB in 50 ms: a write that long sets the pace", [`write ${64 * 1024}@0`, `done@50`], 128 * 1024],
    ["a character less sets none", [`write ${64 * 1024 - 1}@0`, `done@50`], Infinity],
  ])("cuts writes into pieces of 100 ms of work at the widget's pace (%s)", (_name, events, chars) => {
    const backlog = new WidgetBacklog();
    for (const event of events) {
      const [what, at] = event.split("@");
      if (what === "done") backlog.processed(Number(at));
      else backlog.handedOver(Number(what.split(" ")[1]), Number(at));
    }
    expect(backlog.sliceChars()).toBe(chars);
  });

  it("gives what waits back as one text, in order, and nothing after that", () => {
    const backlog = new WidgetBacklog();
    backlog.handedOver(10, 0);
    backlog.wait("ab");
    backlog.wait("cd");
    expect(backlog.takeWaiting()).toBe("abcd");
    expect(backlog.takeWaiting()).toBe("");
  });

  it("is busy from a write until the widget has processed it", () => {
    const backlog = new WidgetBacklog();
    expect(backlog.busy).toBe(false);
    backlog.handedOver(10, 0);
    expect(backlog.busy).toBe(true);
    backlog.processed(1);
    expect(backlog.busy).toBe(false);
    backlog.processed(2);
    expect(backlog.hasRoom()).toBe(true);
  });
});

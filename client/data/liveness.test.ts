// @vitest-environment node
import { describe, expect, it } from "vitest";
import { initialLiveness, livenessStep, type LivenessEvent } from "./liveness";

type Timed = [at: number, event: LivenessEvent | "tick"];
const up: LivenessEvent = { kind: "library", connected: true };
const down: LivenessEvent = { kind: "library", connected: false };
const heard: LivenessEvent = { kind: "heard" };

/** Runs the events in order and answers "at:action,action" for each that asked for something. */
function run(events: Timed[]): string[] {
  let state = initialLiveness(0);
  const done: string[] = [];
  for (const [at, event] of events) {
    const next = livenessStep(state, event === "tick" ? { kind: "tick" } : event, at);
    state = next.state;
    if (next.actions.length > 0) done.push(`${at}:${next.actions.join(",")}`);
  }
  return done;
}

/** Ticks every 500 ms from `from` to `to`, as the store's wake-ups would come at the latest. */
const ticks = (from: number, to: number): Timed[] => Array.from({ length: Math.floor((to - from) / 500) + 1 }, (_, i) => [from + i * 500, "tick"]);

describe("liveness", () => {
  it.each<[string, Timed[], string[]]>([
    ["recent traffic: no probe", [[0, up], [8_000, heard], ...ticks(8_000, 17_500)], []],
    ["silent for the quiet time: one probe", [[0, up], ...ticks(0, 12_000)], ["10000:probe"]],
    ["probe missed: lost, and the library connects afresh", [[0, up], ...ticks(0, 14_000)], ["10000:probe", "14000:lost,reconnect"]],
    ["probe answered: healthy, the next probe only after another quiet time", [[0, up], ...ticks(0, 10_000), [10_300, heard], ...ticks(10_500, 20_000)], ["10000:probe"]],
    [
      "answered late, after the deadline: already lost",
      [[0, up], ...ticks(0, 14_000), [14_200, heard], [14_500, "tick"]],
      ["10000:probe", "14000:lost,reconnect"],
    ],
    [
      "while silent, at most one probe every quiet time",
      [[0, up], ...ticks(0, 10_000), [10_100, heard], ...ticks(10_500, 20_500), [20_600, heard], ...ticks(21_000, 30_500)],
      ["10000:probe", "20500:probe"],
    ],
    [
      "the library reports the loss: no probes; asked to try now every 3 s, to start afresh every 15 s",
      [[0, up], [5_000, down], ...ticks(5_000, 20_000)],
      ["8000:retry", "11000:retry", "14000:retry", "17000:retry", "20000:reconnect"],
    ],
    [
      "lost after a missed probe: the library's own report of it changes nothing",
      [[0, up], ...ticks(0, 14_000), [14_100, down], ...ticks(14_500, 18_000)],
      ["10000:probe", "14000:lost,reconnect", "17000:retry"],
    ],
    [
      "connected again: healthy, probing after a quiet time",
      [[0, up], [1_000, down], ...ticks(1_000, 4_000), [4_200, up], ...ticks(4_500, 14_500)],
      ["4000:retry", "14500:probe"],
    ],
    [
      "a long outage: only a fresh start every 15 s",
      [[0, up], [1_000, down], ...ticks(121_000, 151_000)],
      ["121000:reconnect", "136000:reconnect", "151000:reconnect"],
    ],
    ["never connected since the start: the library is asked to try", [...ticks(0, 6_000)], ["3000:retry", "6000:retry"]],
  ])("%s", (_name, events, actions) => {
    expect(run(events)).toEqual(actions);
  });

  it("wakes the store when the next decision is due", () => {
    const connected = livenessStep(initialLiveness(0), up, 1_000);
    expect(connected.wakeAt).toBe(11_000);
    const probing = livenessStep(connected.state, { kind: "tick" }, 11_000);
    expect(probing.wakeAt).toBe(15_000);
    const lost = livenessStep(probing.state, { kind: "tick" }, 15_000);
    expect(lost.wakeAt).toBe(18_000);
  });
});

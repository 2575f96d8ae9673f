// Bridge round trip: the program's cheapest command called from the page, 10,000 times one after
// another and as 10 concurrent streams of 1,000, against the engine's floor measured in the same
// rounds: the bare window answering the same loops through a plain script-message handler with a
// reply, and, for the shape of the program's bridge, through a handler in an isolated script
// world reached by a relay and two events. The engine's clock ticks in whole milliseconds, so
// per-call costs come from batch times.
import type { WebDriver } from "selenium-webdriver";
import type { Launched } from "./lib/programs.ts";
import { percentile, type Row } from "./lib/report.ts";

const SEQUENTIAL_CALLS = 10_000;
const STREAMS = 10;
const CALLS_PER_STREAM = 1_000;

/** Page code defining `window.__benchCall`: one round trip of the cheapest call. */
const CALLERS = {
  program: `window.__benchCall = () => window.__QLM_HOST__.invoke("is_process_running", { pid: 1 });`,
  bare: `window.__benchCall = async () => JSON.parse(await window.webkit.messageHandlers.bare.postMessage(
           JSON.stringify({ cmd: "is_process_running", args: { pid: 1 } })));`,
  isolated: `(() => {
    const pending = new Map();
    let nextId = 1;
    window.addEventListener("bare-reply", (event) => {
      const message = JSON.parse(event.detail);
      pending.get(message.id)(message.value);
      pending.delete(message.id);
    });
    window.__benchCall = () => new Promise((resolve) => {
      const id = nextId++;
      pending.set(id, resolve);
      window.dispatchEvent(new CustomEvent("bare-call", { detail: JSON.stringify({ id, cmd: "is_process_running", args: { pid: 1 } }) }));
    });
  })();`,
};

type Caller = keyof typeof CALLERS;

interface Loops {
  sequentialMs: number;
  concurrentMs: number;
  latencies: number[];
}

async function runLoops(driver: WebDriver): Promise<Loops> {
  await driver.manage().setTimeouts({ script: 600_000 });
  return driver.executeAsyncScript<Loops>(
    `const [sequential, streams, perStream, done] = arguments;
     (async () => {
       for (let i = 0; i < 200; i++) await window.__benchCall();  // warm up
       let begin = performance.now();
       for (let i = 0; i < sequential; i++) await window.__benchCall();
       const sequentialMs = performance.now() - begin;
       const latencies = [];
       const stream = async () => {
         for (let i = 0; i < perStream; i++) {
           const start = performance.now();
           await window.__benchCall();
           latencies.push(performance.now() - start);
         }
       };
       begin = performance.now();
       await Promise.all(Array.from({ length: streams }, stream));
       done({ sequentialMs, concurrentMs: performance.now() - begin, latencies });
     })().catch((error) => done({ error: String(error) }));`,
    SEQUENTIAL_CALLS,
    STREAMS,
    CALLS_PER_STREAM,
  );
}

export async function measureBridge(
  programs: Record<Caller, Launched>,
  rounds: number,
  log: (line: string) => void,
): Promise<Row[]> {
  const callers = Object.keys(CALLERS) as Caller[];
  for (const caller of callers) await programs[caller].app.driver.executeScript(CALLERS[caller]);
  const series = () => ({ program: [] as number[], bare: [] as number[], isolated: [] as number[] });
  const perCall = series();
  const concurrentPerCall = series();
  const p50 = series();
  const p99 = series();
  for (let round = 0; round < rounds; round++) {
    // A different one goes first each round.
    const order = callers.map((_, i) => callers[(i + round) % callers.length]);
    for (const caller of order) {
      const loops = await runLoops(programs[caller].app.driver);
      if ("error" in loops) throw new Error(`${caller}: ${(loops as { error: string }).error}`);
      perCall[caller].push(loops.sequentialMs / SEQUENTIAL_CALLS);
      concurrentPerCall[caller].push(loops.concurrentMs / (STREAMS * CALLS_PER_STREAM));
      p50[caller].push(percentile(loops.latencies, 0.5));
      p99[caller].push(percentile(loops.latencies, 0.99));
    }
    log(
      `bridge round ${round + 1}: per call program ${perCall.program[round].toFixed(3)} ms, ` +
        `bare ${perCall.bare[round].toFixed(3)} ms, bare through an isolated world ${perCall.isolated[round].toFixed(3)} ms; ` +
        `concurrent p99 program ${p99.program[round]} ms, bare ${p99.bare[round]} ms`,
    );
  }
  return [
    { figure: `Bridge round trip, ${SEQUENTIAL_CALLS.toLocaleString("en-US")} sequential calls: per call`, unit: "ms", values: perCall.program },
    { figure: "engine floor (bare window's message handler): per call", unit: "ms", values: perCall.bare, detail: true },
    {
      figure: "program / floor (per round)",
      unit: "×",
      values: perCall.program.map((ms, i) => ms / perCall.bare[i]),
      target: { text: "≤ 1.2 ×", atMost: 1.2 },
      detail: true,
    },
    { figure: "bare window, handler in an isolated world behind a relay: per call", unit: "ms", values: perCall.isolated, detail: true },
    { figure: "program / isolated-world floor (per round)", unit: "×", values: perCall.program.map((ms, i) => ms / perCall.isolated[i]), detail: true },
    { figure: `${STREAMS} concurrent streams of ${CALLS_PER_STREAM.toLocaleString("en-US")}: per call (batch)`, unit: "ms", values: concurrentPerCall.program },
    { figure: "concurrent streams: p50 latency", unit: "ms", values: p50.program, detail: true },
    { figure: "concurrent streams: p99 latency", unit: "ms", values: p99.program, target: { text: "≤ 2 ms", atMost: 2 }, detail: true },
    { figure: "engine floor, concurrent: per call (batch)", unit: "ms", values: concurrentPerCall.bare, detail: true },
    { figure: "engine floor, concurrent: p99 latency", unit: "ms", values: p99.bare, detail: true },
  ];
}

// The benchmark: every figure with its target, the median and spread of several runs, and each
// comparison measured within the same runs, since absolute times drift on a shared machine. Run
// it with scripts/bench.sh; the README's "Benchmarks" section explains the options and the table.
import { cpus, loadavg } from "node:os";
import { parseArgs } from "node:util";
import { measureBridge } from "./bridge.ts";
import { measureBundle } from "./bundle.ts";
import { measureLongClass } from "./long-class.ts";
import { launch } from "./lib/programs.ts";
import { median, renderTable, type Row } from "./lib/report.ts";
import { WindowMapWatcher } from "./lib/window-map.ts";
import { measureSession } from "./session.ts";
import { measureStartup } from "./startup.ts";

const SECTIONS = ["startup", "bridge", "session", "class", "bundle"];

const { values: options } = parseArgs({
  options: {
    only: { type: "string" },
    quick: { type: "boolean", default: false },
    starts: { type: "string" },
    rounds: { type: "string" },
    "idle-seconds": { type: "string" },
    "flood-seconds": { type: "string" },
    keys: { type: "string" },
    interrupts: { type: "string" },
    "class-steps": { type: "string" },
  },
});
// The full run takes the counts; --quick is for trying the script out, not for figures.
const number = (name: keyof typeof options, full: number, quick: number) =>
  Number(options[name] ?? (options.quick ? quick : full));
const settings = {
  starts: number("starts", 10, 3),
  rounds: number("rounds", 3, 1),
  idleSeconds: number("idle-seconds", 60, 15),
  floodSeconds: number("flood-seconds", 60, 10),
  keys: number("keys", 200, 40),
  interrupts: number("interrupts", 10, 3),
  interruptSeconds: options.quick ? 3 : 10,
  classSteps: number("class-steps", 2_000, 200),
};
const only = options.only?.split(",");
const unknown = only?.filter((section) => !SECTIONS.includes(section)) ?? [];
if (unknown.length) throw new Error(`Unknown section ${unknown.join(", ")}: choose from ${SECTIONS.join(", ")}`);
const wanted = (section: string) => !only || only.includes(section);
const log = (line: string) => console.error(`[${new Date().toISOString().slice(11, 19)}] ${line}`);

// The one-minute load average every 10 s, so the table says how busy the machine was.
const loads: number[] = [loadavg()[0]];
const sampler = setInterval(() => loads.push(loadavg()[0]), 10_000);
const sectionLoads: string[] = [];
async function section<T>(name: string, run: () => Promise<T>): Promise<T> {
  const from = loads.length;
  const begin = Date.now();
  try {
    return await run();
  } finally {
    const during = loads.slice(from).concat(loadavg()[0]);
    sectionLoads.push(
      `${name} ${((Date.now() - begin) / 60_000).toFixed(1)} min, load ${Math.min(...during).toFixed(1)}–${Math.max(...during).toFixed(1)}`,
    );
  }
}

const rows: Row[] = [];
const windows = WindowMapWatcher.start();
try {
  if (wanted("startup")) rows.push(...(await section("start-up", () => measureStartup(settings.starts, windows, log))));
  if (wanted("bridge")) {
    rows.push(
      ...(await section("bridge", async () => {
        const programs = { program: await launch("program"), bare: await launch("bare"), isolated: await launch("bare-isolated") };
        try {
          return await measureBridge(programs, settings.rounds, log);
        } finally {
          for (const each of Object.values(programs)) await each.app.stop();
        }
      })),
    );
  }
  if (wanted("session")) rows.push(...(await section("idle, memory, terminal, echo", () => measureSession({ ...settings, log }))));
  if (wanted("class")) {
    // A two-hour class's proportions: per 2,000 step changes, 300 snippets and notices, 50 videos.
    const { classSteps } = settings;
    rows.push(
      ...(await section("long class", () =>
        measureLongClass({ stepChanges: classSteps, pushes: Math.round(classSteps * 0.15), videos: Math.round(classSteps / 40), log }),
      )),
    );
  }
} finally {
  windows.stop();
  clearInterval(sampler);
}
const bundle = wanted("bundle") ? measureBundle() : undefined;
if (bundle) rows.push(...bundle.rows);

const cores = cpus();
console.log(
  `\nQLM Student benchmark, ${new Date().toISOString().slice(0, 16).replace("T", " ")} UTC: ${cores.length} cores (${cores[0]?.model.trim() ?? "unknown"}); ` +
    `one-minute load average over the run ${Math.min(...loads).toFixed(1)}–${Math.max(...loads).toFixed(1)}, median ${median(loads).toFixed(1)}`,
);
if (sectionLoads.length) console.log(`Sections: ${sectionLoads.join("; ")}`);
console.log(
  `Runs: ${settings.starts} starts of each program per compositing mode; ${settings.rounds} rounds of the other figures; ` +
    `idle over ${settings.idleSeconds} s; floods of ${settings.floodSeconds} s; ` +
    `${settings.interrupts} Ctrl+C tries after ${settings.interruptSeconds} s of yes; ${settings.keys} keys per echo round; ` +
    `${settings.classSteps} step changes in the long class\n`,
);
console.log(renderTable(rows));
if (bundle) console.log(`\n${bundle.table}`);

// Terminal panel throughput in the real program: `cat` of a 50 MB file of coloured `ls -lR`
// output through the panel (shell → native session → polling → widget), against the same xterm.js
// build writing the same bytes fed directly in the same page, in the same run. Also the time from
// Ctrl+C during a `yes` flood until the prompt is back. Prints figures; asserts nothing.
//
// Besides the wall-clock rates it prints the CPU time the program's web process spent per MB: on
// a machine shared with other work the wall-clock figures swing from run to run, while the web
// process, which runs both the widget and the page's side of the bridge, bounds the rate on an
// idle one.
//
//   scripts/bench.sh bench/terminal-bench.ts [rounds]
//
// (scripts/bench.sh sets up, builds and provides the virtual display; the full benchmark, with
// the panel's rate beside xterm's, is plain scripts/bench.sh.) Signs the seeded student in against
// the local cloud, started here when none is running.
import { execFileSync } from "node:child_process";
import { readdirSync, readFileSync, statSync } from "node:fs";
import { loadavg } from "node:os";
import { startLocalCloud } from "../devcloud/start.ts";
import { startApp } from "../e2e/harness.ts";
import { signInStudent, StudentBrowser } from "../e2e/student.ts";
import { openSelfPacedTerminal, terminalShellEnv, typeInTerminal } from "../e2e/terminal-page.ts";
import {
  collectInPage,
  directInPage,
  interruptFlood,
  makeListingFile,
  mb,
  panelSize,
  throughPanel,
  widgetScript,
} from "./lib/terminal.ts";

const rounds = Number(process.argv[2] ?? 3);

/** CPU time (ms) used so far by the program's UI process and its web process, found by data folder. */
function programCpu(dataHome: string): () => { ui: number; web: number } {
  const ticks = (pid: string) => {
    const fields = readFileSync(`/proc/${pid}/stat`, "utf8").split(") ")[1].split(" ");
    return (Number(fields[11]) + Number(fields[12])) * 10;  // utime + stime, 100 ticks a second
  };
  for (const pid of readdirSync("/proc").filter((name) => /^\d+$/.test(name))) {
    try {
      if (!readFileSync(`/proc/${pid}/cmdline`, "utf8").includes("qlm-student")) continue;
      if (!readFileSync(`/proc/${pid}/environ`, "utf8").includes(dataHome)) continue;
      const children = execFileSync("pgrep", ["-P", pid]).toString().trim().split("\n");
      const web = children.find((child) => readFileSync(`/proc/${child}/cmdline`, "utf8").includes("WebKitWebProcess"));
      if (web) return () => ({ ui: ticks(pid), web: ticks(web) });
    } catch {
      // a process that ended meanwhile, or not ours
    }
  }
  throw new Error("The program's processes were not found");
}

/** Runs `measure` and returns its result with the CPU time the program used meanwhile. */
async function withCpu<T>(cpu: () => { ui: number; web: number }, measure: () => Promise<T>) {
  const before = cpu();
  const result = await measure();
  const after = cpu();
  return { result, ui: after.ui - before.ui, web: after.web - before.web };
}

const file = makeListingFile();
const bytes = statSync(file).size;
console.log(`file: ${file}, ${mb(bytes).toFixed(1)} MB of coloured ls -lR output`);
console.log(`load average at the start: ${loadavg().map((n) => n.toFixed(1)).join(" ")}`);
const cloud = await startLocalCloud();
const browser = await StudentBrowser.launch();
const app = await startApp({ env: terminalShellEnv() });
try {
  const { driver } = app;
  await signInStudent(app, browser, "student@example.com");
  await openSelfPacedTerminal(driver);
  await driver.executeScript(widgetScript());
  const { cols, rows } = await panelSize(driver);
  const collected = await collectInPage(driver, file, cols, rows);
  console.log(`widget: ${cols}×${rows}; session output of cat: ${mb(collected.chars).toFixed(1)} M characters`);
  console.log(
    `reading it through the bridge alone: ${collected.reads} reads with output, largest ${mb(collected.largest).toFixed(2)} M characters, ` +
      `${(mb(collected.chars) / (collected.readMs / 1000)).toFixed(1)} MB/s while reading`,
  );

  const cpu = programCpu(app.dataHome);
  const ways: [string, (round: number) => Promise<number>][] = [
    ["panel", (round) => throughPanel(driver, file, round)],
    ["direct 1 MiB", (round) => directInPage(driver, 1 << 20, round, cols)],
    ["direct 4 MiB", (round) => directInPage(driver, 4 << 20, round, cols)],
  ];
  const rates: Record<string, number[]> = {};
  const webCpu: Record<string, number[]> = {};
  const uiCpu: Record<string, number[]> = {};
  for (let round = 1; round <= rounds; round++) {
    const line: string[] = [];
    for (const [name, measure] of ways) {
      const { result: ms, ui, web } = await withCpu(cpu, () => measure(round));
      (rates[name] ??= []).push(mb(bytes) / (ms / 1000));
      (webCpu[name] ??= []).push(web / mb(bytes));
      (uiCpu[name] ??= []).push(ui / mb(bytes));
      line.push(`${name} ${(mb(bytes) / (ms / 1000)).toFixed(2)} MB/s (web ${(web / mb(bytes)).toFixed(0)}, ui ${(ui / mb(bytes)).toFixed(0)} ms CPU/MB)`);
    }
    console.log(`round ${round}: ${line.join("; ")}`);
  }
  const median = (list: number[]) => [...list].sort((a, b) => a - b)[Math.floor(list.length / 2)];
  for (const [name] of ways) {
    console.log(
      `median ${name.padEnd(13)} ${median(rates[name]).toFixed(2)} MB/s; web process ${median(webCpu[name]).toFixed(0)} ms CPU/MB, ` +
        `UI process ${median(uiCpu[name]).toFixed(0)} ms CPU/MB`,
    );
  }
  const ratio = (a: number, b: number) => `${((a / b) * 100).toFixed(0)} %`;
  console.log(`panel / direct 1 MiB, wall clock: ${ratio(median(rates.panel), median(rates["direct 1 MiB"]))}`);
  console.log(`panel / direct 4 MiB, wall clock: ${ratio(median(rates.panel), median(rates["direct 4 MiB"]))}`);
  console.log(`panel / direct 1 MiB, by the web process's CPU per MB: ${ratio(median(webCpu["direct 1 MiB"]), median(webCpu.panel))}`);
  console.log(`panel / direct 4 MiB, by the web process's CPU per MB: ${ratio(median(webCpu["direct 4 MiB"]), median(webCpu.panel))}`);

  await typeInTerminal(driver, "clear\n");
  const flood = await withCpu(cpu, () => interruptFlood(driver, 10));
  console.log(
    `yes for 10 s: slowest page answer ${flood.result.probeMs.toFixed(0)} ms; Ctrl+C to prompt ${flood.result.promptMs.toFixed(0)} ms ` +
      `(web process CPU over the flood and after it ${flood.web} ms)`,
  );
  console.log(`boot-error overlay shown: ${await driver.executeScript('return document.getElementById("boot-error").style.display !== "none"')}`);
  console.log(`load average at the end: ${loadavg().map((n) => n.toFixed(1)).join(" ")}`);
} finally {
  await app.stop();
  await browser.close();
  await cloud.stop();
}

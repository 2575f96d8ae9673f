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
//   xvfb-run -a -s "-screen 0 1920x1080x24" npx tsx bench/terminal-bench.ts [rounds]
//
// Needs the program built and signs the seeded student in against the local cloud (started here
// when none is running).
import { execFileSync } from "node:child_process";
import { closeSync, mkdtempSync, openSync, readdirSync, readFileSync, statSync, writeSync } from "node:fs";
import { createRequire } from "node:module";
import { loadavg, tmpdir } from "node:os";
import { join } from "node:path";
import type { WebDriver } from "selenium-webdriver";
import { Key } from "selenium-webdriver";
import { startLocalCloud } from "../devcloud/start.ts";
import { TERMINAL_OPTIONS } from "../client/components/terminal/widget-options.ts";
import { startApp, waitInPage } from "../e2e/harness.ts";
import { signInStudent, StudentBrowser } from "../e2e/student.ts";
import { LAST_ROW, openSelfPacedTerminal, PROMPT, terminalShellEnv, typeInTerminal, waitForLastRow } from "../e2e/terminal-page.ts";

const FILE_BYTES = 50_000_000;
const rounds = Number(process.argv[2] ?? 3);
const mb = (bytes: number) => bytes / 1e6;

/** Concatenates coloured `ls -lR` listings up to FILE_BYTES, cut after the last whole line. */
function makeListingFile(): string {
  const file = join(mkdtempSync(join(tmpdir(), "qlm-bench-")), "listing.txt");
  const fd = openSync(file, "w");
  let size = 0;
  while (size < FILE_BYTES) {
    const listing = execFileSync("ls", ["-lR", "--color=always", "/usr"], { maxBuffer: 1 << 30, stdio: ["ignore", "pipe", "ignore"] });
    const wanted = Math.min(listing.length, FILE_BYTES - size);
    const cut = wanted === listing.length ? wanted : listing.lastIndexOf(10, wanted - 1) + 1;
    if (cut <= 0) break;
    writeSync(fd, listing, 0, cut);
    size += cut;
    if (cut < listing.length) break;
  }
  closeSync(fd);
  return file;
}

/** The package's ES build of xterm.js, the one the client bundles, as a script defining a global. */
function widgetScript(): string {
  const require = createRequire(import.meta.url);
  const source = readFileSync(require.resolve("@xterm/xterm/lib/xterm.mjs"), "utf8");
  const withGlobal = source.replace(/export\s*\{\s*(\w+) as Terminal\s*\};?/, "window.__benchTerminal = $1;");
  if (withGlobal === source) throw new Error("xterm.mjs no longer ends with its Terminal export");
  return `"use strict";\n${withGlobal}`;
}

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

/** Starts watching the panel's rows for `marker` on every frame; the time lands in window.__benchEnd. */
async function watchFor(driver: WebDriver, rowsSelector: string, marker: string): Promise<void> {
  await driver.executeScript(
    `const [selector, marker] = arguments;
     window.__benchStart = performance.now();
     window.__benchEnd = undefined;
     const check = () => {
       for (const row of document.querySelectorAll(selector)) {
         if (row.textContent.includes(marker)) { window.__benchEnd = performance.now(); return; }
       }
       requestAnimationFrame(check);
     };
     requestAnimationFrame(check);`,
    rowsSelector,
    marker,
  );
}

async function watchedMs(driver: WebDriver, timeoutMs: number): Promise<number> {
  await waitInPage(driver, "window.__benchEnd !== undefined", timeoutMs);
  return driver.executeScript<number>("return window.__benchEnd - window.__benchStart;");
}

/** cat through the panel: from Enter to the marker after the file showing in the widget. */
async function throughPanel(driver: WebDriver, file: string, round: number): Promise<number> {
  const marker = `BENCH${round}DONE`;
  await typeInTerminal(driver, `clear; cat ${file}; echo BENCH${round}DO""NE`);
  await watchFor(driver, ".terminal-panel .xterm-rows > div", marker);
  await typeInTerminal(driver, Key.ENTER);
  const ms = await watchedMs(driver, 600_000);
  await waitForLastRow(driver, PROMPT);
  return ms;
}

/** Collects the session output of `cat file` in the page, exactly as the panel's reads get it. */
async function collectInPage(
  driver: WebDriver,
  file: string,
  cols: number,
  rows: number,
): Promise<{ chars: number; reads: number; readMs: number; largest: number }> {
  return driver.executeAsyncScript(
    `const [file, cols, rows, done] = arguments;
     (async () => {
       const host = window.__QLM_HOST__;
       const id = await host.invoke("spawn_pty", { cols, rows });
       await host.invoke("write_pty", { id, data: "stty -echo; PS1=; cat " + file + "; exit\\n" });
       const chunks = [];
       let readMs = 0;
       for (;;) {
         const begin = performance.now();
         const { output, running } = await host.invoke("read_pty", { id });
         if (output) readMs += performance.now() - begin;
         if (output) chunks.push(output);
         if (!running) break;
         if (!output) await new Promise((r) => setTimeout(r, 5));
       }
       await host.invoke("kill_pty", { id });
       window.__benchData = chunks.join("");
       done({ chars: window.__benchData.length, reads: chunks.length, readMs, largest: Math.max(...chunks.map((c) => c.length)) });
     })().catch((e) => done(-1));`,
    file,
    cols,
    rows,
  );
}

/** The same widget build, settings and size over the panel, fed the collected data directly. */
async function directInPage(driver: WebDriver, chunkChars: number, round: number): Promise<number> {
  const marker = `BENCH${round}DIRECT`;
  await driver.executeScript(
    `const [options, chunkChars, marker] = arguments;
     document.getElementById("bench-direct")?.remove();
     const panel = document.querySelector(".terminal-panel");
     const box = panel.getBoundingClientRect();
     const host = document.createElement("div");
     host.id = "bench-direct";
     Object.assign(host.style, { position: "fixed", left: box.left + "px", top: box.top + "px", width: box.width + "px",
       height: box.height + "px", padding: "4px", background: "#0a0a0f", zIndex: 1000, overflow: "hidden" });
     document.body.append(host);
     const panelRows = panel.querySelectorAll(".xterm-rows > div").length;
     const panelCols = Number(panel.dataset.benchCols);
     const term = new window.__benchTerminal({ ...options, theme: { ...options.theme }, cols: panelCols, rows: panelRows });
     term.open(host);
     window.__benchDirect = term;
     const data = window.__benchData + "\\r\\n" + marker + "\\r\\n";
     let offset = 0;
     window.__benchStart = performance.now();
     window.__benchEnd = undefined;
     const next = () => {
       if (offset >= data.length) return;
       const chunk = data.slice(offset, offset + chunkChars);
       offset += chunkChars;
       term.write(chunk, next);
     };
     next();
     const check = () => {
       for (const row of host.querySelectorAll(".xterm-rows > div")) {
         if (row.textContent.includes(marker)) { window.__benchEnd = performance.now(); return; }
       }
       requestAnimationFrame(check);
     };
     requestAnimationFrame(check);`,
    TERMINAL_OPTIONS,
    chunkChars,
    marker,
  );
  const ms = await watchedMs(driver, 600_000);
  await driver.executeScript(`window.__benchDirect.dispose(); document.getElementById("bench-direct").remove();`);
  return ms;
}

/** A `yes` flood for `seconds`, then Ctrl+C: milliseconds until the prompt is the last row again. */
async function interruptFlood(
  driver: WebDriver,
  seconds: number,
  cpu: () => { ui: number; web: number },
): Promise<{ promptMs: number; probeMs: number; webMs: number }> {
  await typeInTerminal(driver, "yes\n");
  const probes: number[] = [];
  const until = Date.now() + seconds * 1000;
  while (Date.now() < until) {
    const begin = performance.now();
    await driver.executeScript("return 1;");
    probes.push(performance.now() - begin);
    await new Promise((r) => setTimeout(r, 250));
  }
  await driver.executeScript(
    `window.__benchStart = performance.now(); window.__benchEnd = undefined;
     const prompt = arguments[0];
     const check = () => { if (${LAST_ROW} === prompt) { window.__benchEnd = performance.now(); return; } requestAnimationFrame(check); };
     requestAnimationFrame(check);`,
    PROMPT,
  );
  const { result: promptMs, web } = await withCpu(cpu, async () => {
    await typeInTerminal(driver, Key.chord(Key.CONTROL, "c"));
    return watchedMs(driver, 120_000);
  });
  probes.sort((a, b) => a - b);
  return { promptMs, probeMs: probes[probes.length - 1], webMs: web };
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
  await typeInTerminal(driver, "stty size\n");
  const size = await waitInPage<string>(driver, `(${`Array.from(document.querySelectorAll(".terminal-panel .xterm-rows > div"), (r) => r.textContent.replace(/\\u00a0/g, " ").trim())`}).find((r) => /^\\d+ \\d+$/.test(r))`);
  const [rows, cols] = size.split(" ").map(Number);
  await driver.executeScript(`document.querySelector(".terminal-panel").dataset.benchCols = arguments[0];`, cols);
  const collected = await collectInPage(driver, file, cols, rows);
  console.log(`widget: ${cols}×${rows}; session output of cat: ${mb(collected.chars).toFixed(1)} M characters`);
  console.log(
    `reading it through the bridge alone: ${collected.reads} reads with output, largest ${mb(collected.largest).toFixed(2)} M characters, ` +
      `${(mb(collected.chars) / (collected.readMs / 1000)).toFixed(1)} MB/s while reading`,
  );

  const cpu = programCpu(app.dataHome);
  const ways: [string, (round: number) => Promise<number>][] = [
    ["panel", (round) => throughPanel(driver, file, round)],
    ["direct 1 MiB", (round) => directInPage(driver, 1 << 20, round)],
    ["direct 4 MiB", (round) => directInPage(driver, 4 << 20, round)],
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
  const flood = await interruptFlood(driver, 10, cpu);
  console.log(
    `yes for 10 s: slowest page answer ${flood.probeMs.toFixed(0)} ms; Ctrl+C to prompt ${flood.promptMs.toFixed(0)} ms ` +
      `(web process CPU meanwhile ${flood.webMs} ms)`,
  );
  console.log(`boot-error overlay shown: ${await driver.executeScript('return document.getElementById("boot-error").style.display !== "none"')}`);
  console.log(`load average at the end: ${loadavg().map((n) => n.toFixed(1)).join(" ")}`);
} finally {
  await app.stop();
  await browser.close();
  await cloud.stop();
}

// Terminal panel throughput in the real program: `cat` of a 50 MB file of coloured `ls -lR`
// output through the panel (shell → native session → polling → widget), against the same xterm.js
// build writing the same bytes fed directly in the same page, in the same run. Also the time from
// Ctrl+C during a `yes` flood until the prompt is back. Prints figures; asserts nothing.
//
//   /work/tools/qlm-netns NAME xvfb-run -a -s "-screen 0 1920x1080x24" npx tsx bench/terminal-bench.ts [rounds]
//
// Needs the program built and signs the seeded student in against the local cloud (started here
// when none is running).
import { execFileSync } from "node:child_process";
import { closeSync, mkdtempSync, openSync, readFileSync, statSync, writeSync } from "node:fs";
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
async function interruptFlood(driver: WebDriver, seconds: number): Promise<{ promptMs: number; probeMs: number }> {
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
  await typeInTerminal(driver, Key.chord(Key.CONTROL, "c"));
  const promptMs = await watchedMs(driver, 60_000);
  probes.sort((a, b) => a - b);
  return { promptMs, probeMs: probes[probes.length - 1] };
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

  const rates: Record<string, number[]> = { panel: [], "direct 64 KiB": [], "direct 1 MiB": [], "direct 4 MiB": [] };
  const chunkSizes: [string, number][] = [["direct 64 KiB", 64 << 10], ["direct 1 MiB", 1 << 20], ["direct 4 MiB", 4 << 20]];
  for (let round = 1; round <= rounds; round++) {
    const panelMs = await throughPanel(driver, file, round);
    rates.panel.push(mb(bytes) / (panelMs / 1000));
    for (const [name, chunk] of chunkSizes) {
      const ms = await directInPage(driver, chunk, round);
      rates[name].push(mb(bytes) / (ms / 1000));
    }
    console.log(`round ${round}: ` + Object.entries(rates).map(([name, list]) => `${name} ${list[round - 1].toFixed(2)} MB/s`).join(", "));
  }
  const median = (list: number[]) => [...list].sort((a, b) => a - b)[Math.floor(list.length / 2)];
  const medians = Object.fromEntries(Object.entries(rates).map(([name, list]) => [name, median(list)]));
  for (const [name, value] of Object.entries(medians)) console.log(`median ${name.padEnd(14)} ${value.toFixed(2)} MB/s`);
  const bestDirect = Math.max(medians["direct 64 KiB"], medians["direct 1 MiB"], medians["direct 4 MiB"]);
  console.log(`panel / best direct: ${((medians.panel / bestDirect) * 100).toFixed(0)} %`);
  console.log(`panel / direct 1 MiB: ${((medians.panel / medians["direct 1 MiB"]) * 100).toFixed(0)} %`);

  await typeInTerminal(driver, "clear\n");
  const flood = await interruptFlood(driver, 10);
  console.log(`yes for 10 s: slowest page answer ${flood.probeMs.toFixed(0)} ms; Ctrl+C to prompt ${flood.promptMs.toFixed(0)} ms`);
  console.log(`boot-error overlay shown: ${await driver.executeScript('return document.getElementById("boot-error").style.display !== "none"')}`);
  console.log(`load average at the end: ${loadavg().map((n) => n.toFixed(1)).join(" ")}`);
} finally {
  await app.stop();
  await browser.close();
  await cloud.stop();
}

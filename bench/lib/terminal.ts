// Driving the terminal panel for the benchmark: the 50 MB listing file, `cat` through the panel,
// the same widget build fed the same text directly in the page, and Debian's `xterm` showing the
// file under the same X server.
import { execFileSync, spawn } from "node:child_process";
import { closeSync, existsSync, mkdtempSync, openSync, readFileSync, statSync, writeSync } from "node:fs";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import { join } from "node:path";
import type { WebDriver } from "selenium-webdriver";
import { By, Key } from "selenium-webdriver";
import { setClipboard } from "../../e2e/clipboard.ts";
import { TERMINAL_OPTIONS } from "../../client/components/terminal/widget-options.ts";
import { waitInPage } from "../../e2e/harness.ts";
import { interruptToPrompt, PROMPT, typeInTerminal, waitForLastRow } from "../../e2e/terminal-page.ts";

export const FILE_BYTES = 50_000_000;
export const mb = (bytes: number) => bytes / 1e6;

/** Concatenates coloured `ls -lR` listings up to FILE_BYTES, cut after the last whole line. */
export function makeListingFile(): string {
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

/**
 * The package's ES build of xterm.js, the one the client bundles, as a script defining a global,
 * and `window.__benchOverlay(id, options, cols, rows)`: a widget of that build laid over the
 * panel in a container of the given id, returning the widget.
 */
export function widgetScript(): string {
  const require = createRequire(import.meta.url);
  const source = readFileSync(require.resolve("@xterm/xterm/lib/xterm.mjs"), "utf8");
  const withGlobal = source.replace(/export\s*\{\s*(\w+) as Terminal\s*\};?/, "window.__benchTerminal = $1;");
  if (withGlobal === source) throw new Error("xterm.mjs no longer ends with its Terminal export");
  const overlay = `
window.__benchOverlay = (id, options, cols, rows) => {
  const box = document.querySelector(".terminal-panel").getBoundingClientRect();
  const host = document.createElement("div");
  host.id = id;
  Object.assign(host.style, { position: "fixed", left: box.left + "px", top: box.top + "px", width: box.width + "px",
    height: box.height + "px", padding: "4px", background: "#0a0a0f", zIndex: 1000, overflow: "hidden" });
  document.body.append(host);
  const term = new window.__benchTerminal({ ...options, theme: { ...options.theme }, cols, rows });
  term.open(host);
  return term;
};`;
  return `"use strict";\n${withGlobal}\n${overlay}`;
}

/** Starts watching the panel's rows for `marker` on every frame; the time lands in window.__benchEnd. */
export async function watchFor(driver: WebDriver, rowsSelector: string, marker: string): Promise<void> {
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

export async function watchedMs(driver: WebDriver, timeoutMs: number): Promise<number> {
  await waitInPage(driver, "window.__benchEnd !== undefined", timeoutMs);
  return driver.executeScript<number>("return window.__benchEnd - window.__benchStart;");
}

/** cat through the panel: from Enter to the marker after the file showing in the widget. */
export async function throughPanel(driver: WebDriver, file: string, round: number): Promise<number> {
  const marker = `BENCH${round}DONE`;
  await typeInTerminal(driver, `clear; cat ${file}; echo BENCH${round}DO""NE`);
  await watchFor(driver, ".terminal-panel .xterm-rows > div", marker);
  await typeInTerminal(driver, Key.ENTER);
  const ms = await watchedMs(driver, 600_000);
  await waitForLastRow(driver, PROMPT);
  return ms;
}

/** The widget's size in columns and rows, as the shell sees it. */
export async function panelSize(driver: WebDriver): Promise<{ cols: number; rows: number }> {
  await typeInTerminal(driver, "clear; stty size\n");
  const size = await waitInPage<string>(
    driver,
    `Array.from(document.querySelectorAll(".terminal-panel .xterm-rows > div"), (r) => r.textContent.replace(/\\u00a0/g, " ").trim()).find((r) => /^\\d+ \\d+$/.test(r))`,
  );
  const [rows, cols] = size.split(" ").map(Number);
  return { cols, rows };
}

/** Collects the session output of `cat file` in the page, exactly as the panel's reads get it. */
export async function collectInPage(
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
export async function directInPage(driver: WebDriver, chunkChars: number, round: number, cols: number): Promise<number> {
  const marker = `BENCH${round}DIRECT`;
  await driver.executeScript(
    `const [options, chunkChars, marker, panelCols] = arguments;
     document.getElementById("bench-direct")?.remove();
     const panelRows = document.querySelectorAll(".terminal-panel .xterm-rows > div").length;
     const term = window.__benchOverlay("bench-direct", options, panelCols, panelRows);
     const host = document.getElementById("bench-direct");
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
    cols,
  );
  const ms = await watchedMs(driver, 600_000);
  await driver.executeScript(`window.__benchDirect.dispose(); document.getElementById("bench-direct").remove();`);
  return ms;
}

/**
 * Debian's xterm showing the file at the panel's size under the same X server: from just before
 * `cat` starts to just after it ends, as bash inside xterm clocks it (xterm has read all but the
 * last few KB by then). Its own start-up is not counted.
 */
export async function throughXterm(file: string, cols: number, rows: number): Promise<number> {
  const dir = mkdtempSync(join(tmpdir(), "qlm-bench-xterm-"));
  const times = join(dir, "times");
  const script = `start=$EPOCHREALTIME; cat '${file}'; end=$EPOCHREALTIME; echo "$start $end" > '${times}'`;
  await new Promise<void>((resolve, reject) => {
    const xterm = spawn("xterm", ["-geometry", `${cols}x${rows}`, "-e", "bash", "-c", script], { stdio: "ignore" });
    xterm.once("error", reject);
    xterm.once("exit", (code) => (code === 0 ? resolve() : reject(new Error(`xterm exited with ${code}`))));
  });
  const [start, end] = readFileSync(times, "utf8").trim().split(" ").map((t) => Number(t.replace(",", ".")));
  return (end - start) * 1000;
}

/** True when Debian's xterm is installed (scripts/setup.sh --bench installs it). */
export function xtermInstalled(): boolean {
  try {
    execFileSync("sh", ["-c", "command -v xterm"], { stdio: "ignore" });
    return true;
  } catch {
    return false;
  }
}

/**
 * Starts timing the page's tasks: a timer asked to fire every 5 ms notes the longest wait
 * between two firings, which is the longest the page was held by anything (a task, a frame)
 * give or take the 5 ms; `longestTaskMs` reads it and starts over. WebKitGTK offers no
 * "longtask" entries, so the page times itself.
 */
export async function watchTasks(driver: WebDriver): Promise<void> {
  await driver.executeScript(
    `clearInterval(window.__benchTaskTimer);
     let last = performance.now();
     window.__benchLongestTask = 0;
     window.__benchTaskTimer = setInterval(() => {
       const now = performance.now();
       window.__benchLongestTask = Math.max(window.__benchLongestTask, now - last - 5);
       last = now;
     }, 5);`,
  );
}

export async function longestTaskMs(driver: WebDriver): Promise<number> {
  return driver.executeScript<number>("const longest = window.__benchLongestTask; window.__benchLongestTask = 0; return Math.max(0, longest);");
}

export async function stopWatchingTasks(driver: WebDriver): Promise<void> {
  await driver.executeScript("clearInterval(window.__benchTaskTimer);");
}

/**
 * A `yes` flood for `seconds`, probing how long the page takes to answer a script every 250 ms,
 * then Ctrl+C: milliseconds from the key until the prompt is the last row again, the slowest
 * answer and the longest page task during the flood.
 */
export async function interruptFlood(driver: WebDriver, seconds: number): Promise<{ promptMs: number; probeMs: number; taskMs: number }> {
  await typeInTerminal(driver, "clear; yes\n");
  await watchTasks(driver);
  const probes: number[] = [];
  const until = Date.now() + seconds * 1000;
  while (Date.now() < until) {
    const begin = performance.now();
    await driver.executeScript("return 1;");
    probes.push(performance.now() - begin);
    await new Promise((r) => setTimeout(r, 250));
  }
  const taskMs = await longestTaskMs(driver);
  await stopWatchingTasks(driver);
  const promptMs = await interruptToPrompt(driver);
  return { promptMs, probeMs: Math.max(...probes), taskMs };
}

/**
 * A shell flood beside the page: the file printed again and again through a pseudo-terminal of
 * its own, read by util-linux `script` and thrown away, as the shell, the kernel and the native
 * reader work during the panel's own `cat`. Answers a function that stops it.
 */
export function shellFloodBeside(file: string): () => void {
  const flood = spawn("script", ["-qfc", `while :; do cat '${file}'; done`, "/dev/null"], { stdio: ["ignore", "ignore", "ignore"], detached: true });
  return () => {
    try {
      process.kill(-flood.pid!, "SIGKILL");
    } catch {
      // already gone
    }
  };
}

/** `bytes` of lines to paste, each shorter than a terminal's line limit. */
export function pasteText(bytes: number): string {
  const lines: string[] = [];
  for (let i = 0, size = 0; size < bytes; i++) {
    const line = `${String(i).padStart(7, "0")} ${"the quick brown fox jumps over the lazy dog ".repeat(2).slice(0, 71)}`;
    lines.push(line);
    size += line.length + 1;
  }
  return lines.join("\n") + "\n";
}

/** Waits until `file` holds `size` bytes and answers the time; its content must be `text`. */
async function pasted(file: string, text: string, timeoutMs: number): Promise<number> {
  const size = Buffer.byteLength(text);
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const now = performance.now();
    if (existsSync(file) && statSync(file).size >= size) {
      if (readFileSync(file, "utf8") !== text) throw new Error(`The paste arrived changed in ${file}`);
      return now;
    }
    if (Date.now() > deadline) throw new Error(`Only ${existsSync(file) ? statSync(file).size : 0} of ${size} pasted bytes reached ${file}`);
    await new Promise((r) => setTimeout(r, 10));
  }
}

async function fileAppears(file: string): Promise<void> {
  const deadline = Date.now() + 30_000;
  while (!existsSync(file)) {
    if (Date.now() > deadline) throw new Error(`${file} was never created`);
    await new Promise((r) => setTimeout(r, 20));
  }
}

/**
 * `text` pasted from the clipboard into `cat > file` in the panel (Shift+Insert): milliseconds
 * from the key until the file holds every byte, checked whole.
 */
export async function pasteThroughPanel(driver: WebDriver, text: string): Promise<number> {
  const file = join(mkdtempSync(join(tmpdir(), "qlm-bench-paste-")), "pasted.txt");
  setClipboard(text);
  // READY shows once the shell has left its line editor (and its bracketed paste) for cat.
  await typeInTerminal(driver, `clear; echo READY; cat > ${file}\n`);
  await waitForLastRow(driver, "READY");
  await fileAppears(file);
  const input = await driver.findElement(By.css(".terminal-panel .xterm-helper-textarea"));
  const begin = performance.now();
  await input.sendKeys(Key.chord(Key.SHIFT, Key.INSERT));
  const end = await pasted(file, text, 300_000);
  await typeInTerminal(driver, Key.chord(Key.CONTROL, "d"));
  await waitForLastRow(driver, PROMPT, 60_000);
  return end - begin;
}

/**
 * The same paste into `cat > file` in Debian's xterm under the same X server, by a middle click
 * pasting the primary selection: milliseconds from the click until the file holds every byte.
 */
export async function pasteThroughXterm(text: string): Promise<number> {
  const dir = mkdtempSync(join(tmpdir(), "qlm-bench-xterm-paste-"));
  const file = join(dir, "pasted.txt");
  const title = `qlm-bench-paste-${Date.now()}`;
  const xterm = spawn("xterm", ["-geometry", "80x24+0+0", "-title", title, "-e", "bash", "-c", `cat > '${file}'`], { stdio: "ignore" });
  try {
    const window = execFileSync("xdotool", ["search", "--sync", "--name", title]).toString().trim().split("\n")[0];
    await fileAppears(file);
    execFileSync("xclip", ["-selection", "primary", "-i"], { input: text, stdio: ["pipe", "ignore", "ignore"] });
    execFileSync("xdotool", ["mousemove", "--window", window, "40", "40"]);
    const begin = performance.now();
    execFileSync("xdotool", ["click", "2"]);
    return (await pasted(file, text, 300_000)) - begin;
  } finally {
    xterm.kill("SIGKILL");
  }
}

// The figures taken in a running program: idle cost on the sign-in screen, the lobby and with a
// terminal open (beside the bare window, measured over the same seconds), memory, the terminal's
// throughput against the widget fed in the page and against Debian's xterm, and echo latency.
import type { WebDriver } from "selenium-webdriver";
import { By, Key } from "selenium-webdriver";
import { startLocalCloud } from "../devcloud/start.ts";

import { signInStudent, StudentBrowser, waitForSignInScreen, waitForText } from "../e2e/student.ts";
import { openSelfPacedTerminal, PROMPT, terminalShellEnv, typeInTerminal, waitForLastRow } from "../e2e/terminal-page.ts";
import { contextSwitches, cpuMs, launch, memoryMb, processTree, switchesBetween, type Launched, type Memory } from "./lib/programs.ts";
import { percentile, type Row } from "./lib/report.ts";
import {
  collectInPage,
  directInPage,
  interruptFlood,
  longestTaskMs,
  makeListingFile,
  mb,
  panelSize,
  pasteText,
  pasteThroughPanel,
  pasteThroughXterm,
  shellFloodBeside,
  stopWatchingTasks,
  throughPanel,
  throughXterm,
  watchTasks,
  widgetScript,
  xtermInstalled,
} from "./lib/terminal.ts";
import { readFileSync, statSync } from "node:fs";
import { TERMINAL_OPTIONS } from "../client/components/terminal/widget-options.ts";
import { join } from "node:path";
import { ROOT } from "../e2e/harness.ts";

export interface SessionOptions {
  rounds: number;
  idleSeconds: number;
  floodSeconds: number;
  keys: number;
  /** Ctrl+C tries, each after `interruptSeconds` of `yes`. */
  interrupts: number;
  interruptSeconds: number;
  log: (line: string) => void;
}

const pause = (ms: number) => new Promise((r) => setTimeout(r, ms));

interface Idle {
  cpuPercent: number;
  switchesPerSecond: number;
}

/** CPU (% of one core) and context switches per second of each program's tree over the same seconds. */
async function idleTogether(programs: Launched[], seconds: number): Promise<Idle[]> {
  const trees = programs.map((p) => processTree(p.pid));
  const before = trees.map((tree) => ({ cpu: cpuMs(tree), switches: contextSwitches(tree) }));
  const begin = performance.now();
  await pause(seconds * 1000);
  const elapsed = performance.now() - begin;
  return trees.map((tree, i) => ({
    cpuPercent: ((cpuMs(tree) - before[i].cpu) / elapsed) * 100,
    switchesPerSecond: (switchesBetween(before[i].switches, contextSwitches(tree)) * 1000) / elapsed,
  }));
}

/**
 * Key press to the echoed character showing in the rows of the widget inside `root` (a CSS
 * selector), per key, in milliseconds.
 */
async function echoLatencies(driver: WebDriver, root: string, keys: number): Promise<number[]> {
  await driver.executeScript(
    `const root = arguments[0];
     window.__echoStop?.();
     const rows = document.querySelector(root + " .xterm-rows");
     const textarea = document.querySelector(root + " .xterm-helper-textarea");
     const echo = (window.__echo = { char: "", before: 0, keyAt: undefined, seenAt: undefined });
     echo.count = () => rows.textContent.split(echo.char).length - 1;
     const onKey = (event) => {
       if (event.target === textarea && event.key === echo.char && echo.keyAt === undefined) echo.keyAt = performance.now();
     };
     window.addEventListener("keydown", onKey, true);
     const observer = new MutationObserver(() => {
       if (echo.char && echo.seenAt === undefined && echo.count() > echo.before) echo.seenAt = performance.now();
     });
     observer.observe(rows, { subtree: true, childList: true, characterData: true });
     window.__echoStop = () => { window.removeEventListener("keydown", onKey, true); observer.disconnect(); };`,
    root,
  );
  const textarea = await driver.findElement(By.css(`${root} .xterm-helper-textarea`));
  // Letters that the prompt and the background output never show.
  const alphabet = "abcdefghijknoprstuvwxyzABCDEFGHIJKLMNOPRSTUVWXYZ";
  const latencies: number[] = [];
  for (let i = 0; i < keys; i++) {
    const char = alphabet[i % alphabet.length];
    // Mostly a typing pace; every tenth key after a pause long enough for the poll to slow down.
    await pause(i % 10 === 0 ? 1_200 : 60 + ((i * 37) % 140));
    await driver.executeScript(
      `const echo = window.__echo; echo.char = arguments[0]; echo.before = echo.count(); echo.keyAt = undefined; echo.seenAt = undefined;`,
      char,
    );
    await textarea.sendKeys(char);
    const { keyAt, seenAt } = await driver.executeAsyncScript<{ keyAt: number; seenAt: number }>(
      `const done = arguments[0];
       const started = performance.now();
       const check = () => {
         const echo = window.__echo;
         if ((echo.seenAt !== undefined && echo.keyAt !== undefined) || performance.now() - started > 10000) return done({ keyAt: echo.keyAt, seenAt: echo.seenAt });
         setTimeout(check, 5);
       };
       check();`,
    );
    if (keyAt === undefined || seenAt === undefined) throw new Error(`The echo of "${char}" never showed in ${root}`);
    latencies.push(seenAt - keyAt);
    if (i % 40 === 39) await textarea.sendKeys(Key.chord(Key.CONTROL, "u"));
  }
  await textarea.sendKeys(Key.chord(Key.CONTROL, "u"));
  await driver.executeScript("window.__echoStop();");
  return latencies;
}

/**
 * The floor of a busy echo: the same widget build over the panel, echoing each key itself at once
 * (no shell, no bridge) while a timer writes the busy job's line every 10 ms.
 */
async function busyEchoInPage(driver: WebDriver, keys: number, cols: number, rows: number): Promise<number[]> {
  await driver.executeScript(
    `const [options, cols, rows] = arguments;
     const term = window.__benchOverlay("bench-echo", options, cols, rows);
     const host = document.getElementById("bench-echo");
     term.onData((data) => term.write(data));
     const line = ".".repeat(64) + "\\r\\n";
     const timer = setInterval(() => term.write(line), 10);
     window.__benchEchoDone = () => { clearInterval(timer); term.dispose(); host.remove(); };`,
    TERMINAL_OPTIONS,
    cols,
    rows,
  );
  await pause(2_000);
  try {
    return await echoLatencies(driver, "#bench-echo", keys);
  } finally {
    await driver.executeScript("window.__benchEchoDone();");
  }
}

/** A background job printing a line of dots 100 times a second, without starting a process per line. */
const BUSY_JOB = `exec 3<> <(:); while :; do echo ................................................................; read -t 0.01 -u 3; done &`;

/**
 * What each view asks of the engine while idle, done by the bare window: the engine's own cost of
 * it, beside the program's. The lobby shows the live pill's pulsing dot (the client's own
 * keyframes); the terminal polls its session every 400 ms and blinks its cursor once a second;
 * the sign-in screen asks for nothing.
 */
function floorScript(state: string): string {
  const css = readFileSync(join(ROOT, "client", "styles", "global.css"), "utf8");
  const pulse = /@keyframes pulse-live \{[\s\S]*?\n\}/.exec(css)?.[0];
  if (!pulse) throw new Error("client/styles/global.css has no pulse-live keyframes");
  const reset = `clearInterval(window.__floorTimer); document.body.innerHTML = "";`;
  if (state === "sign-in screen") return reset;
  if (state === "lobby") {
    return `${reset}
      const style = document.createElement("style");
      style.textContent = ${JSON.stringify(pulse)};
      document.head.append(style);
      document.body.innerHTML = '<span style="display:inline-block;width:6px;height:6px;border-radius:50%;background:#2dd4bf;animation:pulse-live 1.5s infinite"></span>';`;
  }
  return `${reset}
    const style = document.createElement("style");
    style.textContent = "@keyframes floor-blink { 0% { background: #2dd4bf; } 50% { background: #0a0a0f; } }";
    document.head.append(style);
    document.body.innerHTML = '<span style="display:inline-block;width:8px;height:19px;animation:floor-blink 1s step-end infinite"></span>';
    window.__floorTimer = setInterval(() => window.webkit.messageHandlers.bare.postMessage("{}"), 400);`;
}

export async function measureSession(options: SessionOptions): Promise<Row[]> {
  const { rounds, idleSeconds, floodSeconds, keys, log } = options;
  const cloud = await startLocalCloud();
  const browser = await StudentBrowser.launch();
  const env = terminalShellEnv();
  const bare = await launch("bare");
  const floor = await launch("bare");
  const idle: Record<string, { program: number[]; bare: number[]; floor: number[]; switches: number[] }> = {};
  const idleOf = async (state: string, program: Launched) => {
    await floor.app.driver.executeScript(floorScript(state));
    await pause(5_000);
    const [ours, reference, engine] = await idleTogether([program, bare, floor], idleSeconds);
    const entry = (idle[state] ??= { program: [], bare: [], floor: [], switches: [] });
    entry.program.push(ours.cpuPercent);
    entry.bare.push(reference.cpuPercent);
    entry.floor.push(engine.cpuPercent);
    entry.switches.push(ours.switchesPerSecond);
    log(
      `idle ${state}: program ${ours.cpuPercent.toFixed(2)} %, bare ${reference.cpuPercent.toFixed(2)} %, ` +
        `bare doing the same ${engine.cpuPercent.toFixed(2)} %, ${ours.switchesPerSecond.toFixed(0)} switches/s`,
    );
  };
  const memory: Record<string, Memory[]> = { lobby: [], terminal: [], flood: [], secondFlood: [], thirdFlood: [], bare: [] };
  const floodTasks: number[][] = [[], [], []];
  const memoryOf = (launched: Launched) => memoryMb(processTree(launched.pid));
  const rows: Row[] = [];
  let signedInHome: string | undefined;
  try {
    for (let round = 0; round < rounds; round++) {
      // The sign-in screen of a new student.
      let program = await launch("program", { env });
      try {
        await waitForSignInScreen(program.app.driver);
        await idleOf("sign-in screen", program);
        if (!signedInHome) {
          await signInStudent(program.app, browser, "student@example.com");
          signedInHome = program.app.dataHome;
        }
      } finally {
        await program.app.stop();
      }

      // The lobby of a signed-in student, then the self-paced view with its terminal.
      program = await launch("program", { env, dataHome: signedInHome });
      try {
        const { driver } = program.app;
        await waitForText(driver, "Sign out");
        await idleOf("lobby", program);
        memory.lobby.push(memoryOf(program));
        memory.bare.push(memoryOf(bare));

        await openSelfPacedTerminal(driver);
        await idleOf("terminal open", program);
        memory.terminal.push(memoryOf(program));

        // Three floods: the first fills the widget's scrollback (bounded) and the engine's heaps;
        // whatever a flood leaves behind for good shows as growth after the second and third.
        for (const [index, after] of [memory.flood, memory.secondFlood, memory.thirdFlood].entries()) {
          await typeInTerminal(driver, "yes\n");
          await watchTasks(driver);
          await pause(floodSeconds * 1000);
          floodTasks[index].push(await longestTaskMs(driver));
          await stopWatchingTasks(driver);
          await typeInTerminal(driver, Key.chord(Key.CONTROL, "c"));
          await waitForLastRow(driver, PROMPT, 120_000);
          await typeInTerminal(driver, "clear\n");
          await pause(10_000);
          after.push(memoryOf(program));
        }
        const mbText = (m: Memory) => `${m.pss.toFixed(0)} MB (private ${m.private.toFixed(0)})`;
        log(
          `memory: lobby ${mbText(memory.lobby[round])}, terminal ${mbText(memory.terminal[round])}, ` +
            `after a flood ${mbText(memory.flood[round])}, a second ${mbText(memory.secondFlood[round])}, a third ${mbText(memory.thirdFlood[round])}; ` +
            `longest page task during each ${floodTasks.map((list) => `${list[round].toFixed(0)} ms`).join(", ")}`,
        );
      } finally {
        await program.app.stop();
      }
    }
  } finally {
    await bare.app.stop();
    await floor.app.stop();
  }

  const idleRows = (state: string, first: boolean): Row[] => {
    const entry = idle[state];
    const rows: Row[] = [
      {
        figure: first ? `Idle CPU of the process tree over ${idleSeconds} s: ${state}` : `idle: ${state}`,
        unit: "%",
        values: entry.program,
        target: { text: "≤ 1 % of a core", atMost: 1 },
        detail: !first,
      },
      { figure: `${state}: bare window, same seconds`, unit: "%", values: entry.bare, detail: true },
      {
        figure: `${state}: program / bare window`,
        unit: "×",
        values: entry.program.map((v, i) => v / entry.bare[i]),
        target: { text: "≤ 2 ×", atMost: 2 },
        detail: true,
      },
    ];
    if (state !== "sign-in screen") {
      rows.push({
        figure: `${state}: engine floor, bare window doing what the view asks (${state === "lobby" ? "the pulsing live dot" : "a call every 400 ms, a blinking cursor"})`,
        unit: "%",
        values: entry.floor,
        detail: true,
      });
    }
    rows.push({ figure: `${state}: context switches`, unit: "/s", values: entry.switches, detail: true });
    return rows;
  };
  rows.push(...idleRows("sign-in screen", true), ...idleRows("lobby", false), ...idleRows("terminal open", false));
  const pss = (list: Memory[]) => list.map((m) => m.pss);
  const own = (list: Memory[]) => list.map((m) => m.private);
  rows.push(
    { figure: "Memory, PSS of the process tree: lobby", unit: "MB", values: pss(memory.lobby), target: { text: "≤ 250 MB", atMost: 250 } },
    { figure: "lobby, private pages only", unit: "MB", values: own(memory.lobby), detail: true },
    { figure: "terminal open", unit: "MB", values: pss(memory.terminal), detail: true },
    { figure: `after a ${floodSeconds} s output flood (yes), screen cleared`, unit: "MB", values: pss(memory.flood), detail: true },
    { figure: "after a second flood", unit: "MB", values: pss(memory.secondFlood), detail: true },
    { figure: "after a third flood", unit: "MB", values: pss(memory.thirdFlood), target: { text: "≤ 250 MB", atMost: 250 }, detail: true },
    {
      figure: "PSS left by the second flood (what a flood adds for good)",
      unit: "MB",
      values: pss(memory.secondFlood).map((v, i) => v - pss(memory.flood)[i]),
      target: { text: "≤ 5 MB", atMost: 5 },
      detail: true,
    },
    {
      figure: "PSS left by the third flood",
      unit: "MB",
      values: pss(memory.thirdFlood).map((v, i) => v - pss(memory.secondFlood)[i]),
      target: { text: "≤ 5 MB", atMost: 5 },
      detail: true,
    },
    {
      figure: "private pages left by the first flood (scrollback filled, heaps grown)",
      unit: "MB",
      values: own(memory.flood).map((v, i) => v - own(memory.terminal)[i]),
      detail: true,
    },
    {
      figure: "private pages left by the second and third floods",
      unit: "MB",
      values: own(memory.thirdFlood).map((v, i) => v - own(memory.flood)[i]),
      detail: true,
    },
    ...floodTasks.map((values, index) => ({
      figure: `longest page task during the ${["first", "second", "third"][index]} flood`,
      unit: "ms" as const,
      values,
      target: { text: "≤ 50 ms", atMost: 50 },
      detail: true,
    })),
    { figure: "bare window (PSS)", unit: "MB", values: pss(memory.bare), detail: true },
  );

  // Throughput and echo in one program with the terminal open.
  const program = await launch("program", { env, dataHome: signedInHome });
  try {
    const { driver } = program.app;
    await waitForText(driver, "Sign out");
    await openSelfPacedTerminal(driver);
    rows.push(...(await measureThroughput(driver, rounds, log)));
    rows.push(...(await measureInterrupts(driver, options.interrupts, options.interruptSeconds, log)));
    rows.push(...(await measurePaste(driver, rounds, log)));
    rows.push(...(await measureEcho(driver, rounds, keys, log)));
  } finally {
    await program.app.stop();
    await browser.close();
    await cloud.stop();
  }
  return rows;
}

async function measureThroughput(driver: WebDriver, rounds: number, log: (line: string) => void): Promise<Row[]> {
  const file = makeListingFile();
  const bytes = statSync(file).size;
  await driver.executeScript(widgetScript());
  const { cols, rows } = await panelSize(driver);
  await collectInPage(driver, file, cols, rows);
  const withXterm = xtermInstalled();
  const rates = { panel: [] as number[], direct: [] as number[], beside: [] as number[], xterm: [] as number[] };
  const tasks = { panel: [] as number[], beside: [] as number[] };
  for (let round = 1; round <= rounds; round++) {
    await watchTasks(driver);
    rates.panel.push(mb(bytes) / ((await throughPanel(driver, file, round)) / 1000));
    tasks.panel.push(await longestTaskMs(driver));
    rates.direct.push(mb(bytes) / ((await directInPage(driver, 1 << 20, round, cols)) / 1000));
    // The fair reference on a machine of two cores: the widget fed in the page while a shell
    // flood of the same file takes the processor time the panel's shell and reader take.
    const stopFlood = shellFloodBeside(file);
    try {
      await longestTaskMs(driver);
      rates.beside.push(mb(bytes) / ((await directInPage(driver, 1 << 20, round, cols)) / 1000));
      tasks.beside.push(await longestTaskMs(driver));
    } finally {
      stopFlood();
    }
    await stopWatchingTasks(driver);
    if (withXterm) rates.xterm.push(mb(bytes) / ((await throughXterm(file, cols, rows)) / 1000));
    log(
      `terminal round ${round}: panel ${rates.panel.at(-1)!.toFixed(1)} MB/s (longest page task ${tasks.panel.at(-1)!.toFixed(0)} ms), ` +
        `in-page ${rates.direct.at(-1)!.toFixed(1)} MB/s, in-page beside a shell flood ${rates.beside.at(-1)!.toFixed(1)} MB/s ` +
        `(longest task ${tasks.beside.at(-1)!.toFixed(0)} ms)` +
        (withXterm ? `, xterm ${rates.xterm.at(-1)!.toFixed(1)} MB/s` : ""),
    );
  }
  await typeInTerminal(driver, "clear\n");
  return [
    {
      figure: `Terminal throughput, cat of ${mb(bytes).toFixed(0)} MB coloured ls -lR (${cols}×${rows}): panel`,
      unit: "MB/s",
      values: rates.panel,
      target: { text: "≥ 13 MB/s", atLeast: 13 },
    },
    { figure: "longest page task during the cat", unit: "ms", values: tasks.panel, target: { text: "≤ 50 ms", atMost: 50 }, detail: true },
    { figure: "reference: same widget fed the same text in the page (1 MiB writes), alone", unit: "MB/s", values: rates.direct, detail: true },
    { figure: "fair reference: the same, while an equal shell flood runs beside it", unit: "MB/s", values: rates.beside, detail: true },
    { figure: "longest page task of the fair reference (1 MiB writes)", unit: "ms", values: tasks.beside, detail: true },
    {
      figure: "panel / fair reference (per round)",
      unit: "%",
      values: rates.panel.map((v, i) => (v / rates.beside[i]) * 100),
      target: { text: "≥ 90 %", atLeast: 90 },
      detail: true,
    },
    { figure: "panel / in-page alone (per round)", unit: "%", values: rates.panel.map((v, i) => (v / rates.direct[i]) * 100), detail: true },
    { figure: withXterm ? "Debian's xterm, same file and size" : "Debian's xterm: not installed (scripts/setup.sh --bench)", unit: "MB/s", values: rates.xterm, detail: true },
    {
      figure: "panel / xterm (per round)",
      unit: "×",
      values: rates.xterm.map((v, i) => rates.panel[i] / v),
      target: { text: "≥ 3 ×", atLeast: 3 },
      detail: true,
    },
  ];
}

async function measureInterrupts(driver: WebDriver, tries: number, seconds: number, log: (line: string) => void): Promise<Row[]> {
  const prompt: number[] = [];
  const probe: number[] = [];
  const task: number[] = [];
  for (let i = 1; i <= tries; i++) {
    const flood = await interruptFlood(driver, seconds);
    prompt.push(flood.promptMs);
    probe.push(flood.probeMs);
    task.push(flood.taskMs);
    log(
      `Ctrl+C try ${i}: yes for ${seconds} s, prompt after ${flood.promptMs.toFixed(0)} ms; ` +
        `slowest page answer ${flood.probeMs.toFixed(0)} ms, longest page task ${flood.taskMs.toFixed(0)} ms`,
    );
  }
  await typeInTerminal(driver, "clear\n");
  const one = (value: number) => [value];
  return [
    {
      figure: `yes for ${seconds} s, then Ctrl+C, ${tries} tries: until the prompt is back, p50`,
      unit: "ms",
      values: one(percentile(prompt, 0.5)),
    },
    { figure: "p95", unit: "ms", values: one(percentile(prompt, 0.95)), target: { text: "≤ 300 ms", atMost: 300 }, detail: true },
    { figure: "max", unit: "ms", values: one(Math.max(...prompt)), target: { text: "≤ 500 ms", atMost: 500 }, detail: true },
    { figure: "longest page task during each flood (median of the tries)", unit: "ms", values: task, target: { text: "≤ 50 ms", atMost: 50 }, detail: true },
    { figure: "longest page task over all the tries", unit: "ms", values: one(Math.max(...task)), detail: true },
    {
      figure: "slowest answer of the page to a script during each flood",
      unit: "ms",
      values: probe,
      target: { text: "≤ 100 ms", atMost: 100 },
      detail: true,
    },
  ];
}

async function measurePaste(driver: WebDriver, rounds: number, log: (line: string) => void): Promise<Row[]> {
  const text = pasteText(1_000_000);
  const bytes = Buffer.byteLength(text);
  const withXterm = xtermInstalled();
  const rates = { panel: [] as number[], xterm: [] as number[] };
  for (let round = 1; round <= rounds; round++) {
    rates.panel.push(mb(bytes) / ((await pasteThroughPanel(driver, text)) / 1000));
    if (withXterm) rates.xterm.push(mb(bytes) / ((await pasteThroughXterm(text)) / 1000));
    log(`paste round ${round}: panel ${rates.panel.at(-1)!.toFixed(2)} MB/s` + (withXterm ? `, xterm ${rates.xterm.at(-1)!.toFixed(2)} MB/s` : ""));
  }
  await typeInTerminal(driver, "clear\n");
  return [
    {
      figure: `Paste of ${mb(bytes).toFixed(1)} MB from the clipboard into cat > file, until the file holds it whole: panel`,
      unit: "MB/s",
      values: rates.panel,
      target: { text: "≥ 1 MB/s", atLeast: 1 },
    },
    {
      figure: withXterm ? "Debian's xterm, same bytes and command (middle click, primary selection)" : "Debian's xterm: not installed (scripts/setup.sh --bench)",
      unit: "MB/s",
      values: rates.xterm,
      detail: true,
    },
    {
      figure: "panel / xterm (per round)",
      unit: "×",
      values: rates.xterm.map((v, i) => rates.panel[i] / v),
      target: { text: "≥ 1 ×", atLeast: 1 },
      detail: true,
    },
  ];
}

async function measureEcho(driver: WebDriver, rounds: number, keys: number, log: (line: string) => void): Promise<Row[]> {
  const results = {
    idle: { p50: [] as number[], p99: [] as number[] },
    busy: { p50: [] as number[], p99: [] as number[] },
    floor: { p50: [] as number[], p99: [] as number[] },
  };
  if (!(await driver.executeScript("return !!window.__benchTerminal"))) await driver.executeScript(widgetScript());
  const { cols, rows } = await panelSize(driver);
  for (let round = 0; round < rounds; round++) {
    await typeInTerminal(driver, "clear\n");
    await waitForLastRow(driver, PROMPT);
    await pause(5_000);
    const idle = await echoLatencies(driver, ".terminal-panel", keys);
    await typeInTerminal(driver, `clear; ${BUSY_JOB}\n`);
    await pause(2_000);
    const busy = await echoLatencies(driver, ".terminal-panel", keys);
    await typeInTerminal(driver, "kill %1\n");
    const floor = await busyEchoInPage(driver, keys, cols, rows);
    for (const [mode, list] of [["idle", idle], ["busy", busy], ["floor", floor]] as const) {
      results[mode].p50.push(percentile(list, 0.5));
      results[mode].p99.push(percentile(list, 0.99));
    }
    log(
      `echo round ${round + 1}: idle p50 ${results.idle.p50[round]} ms, p99 ${results.idle.p99[round]} ms; ` +
        `busy p50 ${results.busy.p50[round]} ms, p99 ${results.busy.p99[round]} ms; ` +
        `widget echoing in the page while busy p50 ${results.floor.p50[round]} ms, p99 ${results.floor.p99[round]} ms`,
    );
  }
  return [
    { figure: `Echo latency, key press to the echo shown, ${keys} keys: idle, p50`, unit: "ms", values: results.idle.p50 },
    { figure: "idle, p99", unit: "ms", values: results.idle.p99, target: { text: "≤ 40 ms", atMost: 40 }, detail: true },
    { figure: "busy (100 lines a second), p50", unit: "ms", values: results.busy.p50, detail: true },
    { figure: "busy, p99", unit: "ms", values: results.busy.p99, target: { text: "≤ 40 ms", atMost: 40 }, detail: true },
    { figure: "floor: the widget echoing keys itself in the page, same output, p50", unit: "ms", values: results.floor.p50, detail: true },
    { figure: "floor, p99", unit: "ms", values: results.floor.p99, detail: true },
  ];
}

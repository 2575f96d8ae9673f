// The real program when its page goes away: a killed web process is replaced and the student
// is back in the client, still signed in; a web process that keeps dying gives way to a native
// message in the window; and a page reload ends the terminal sessions the old page opened while
// background programs carry on, and the new page's own terminal works. One signed-in program
// serves every case.
//
// WebKitWebDriver ends its session when the page's web process dies, so after each kill the
// test attaches a new session to the same running program (App.reattach).

import assert from "node:assert/strict";
import { before, describe, test } from "node:test";
import { focusProgramWindow, pressKeys } from "./display.ts";
import { useSignedInProgram } from "./fixture.ts";
import { callBridge, childProcesses, isRunning, waitFor, waitInPage, type App } from "./harness.ts";
import { captureWindow } from "./student.ts";
import { openSelfPacedTerminal, PROMPT, SCREEN_ROWS, typeInTerminal, waitForLastRow } from "./terminal-page.ts";

const STUDENT = "student@example.com";
const CRASH_LINE = "qlm-student: the page's web process crashed; reloading qlm://localhost/";
const GIVE_UP_LINE =
  "qlm-student: the page's web process crashed for the third time within a minute; showing a message instead of reloading";

/** The lines the program wrote about its page's web process. */
function processLines(app: App): string[] {
  return app.log().split("\n").filter((line) => line.startsWith("qlm-student: the page's web process"));
}


/** Kills the page's web process, as the system would when it runs out of memory. */
async function killWebProcess(app: App): Promise<void> {
  // Mark the page, so the one that comes back is known to be a new one.
  await app.driver.executeScript("window.__qlmOldPage = true;");
  const processes = childProcesses(app.pid(), "WebKitWebProces");
  assert.ok(processes.length > 0, "the program has a web process");
  for (const pid of processes) process.kill(pid, "SIGKILL");
}

/** Attaches to the program again and waits until a new page shows the signed-in client. */
async function waitForClientBack(app: App, timeoutMs: number): Promise<void> {
  const deadline = Date.now() + timeoutMs;
  await app.reattach();
  await waitInPage(
    app.driver,
    `!window.__qlmOldPage && document.body.innerText.includes("Sign out")`,
    Math.max(deadline - Date.now(), 0),
  );
}

/** Sends `command` to terminal session `id` and answers the number `pattern` captures from its output. */
async function shellAnswer(app: App, id: number, command: string, pattern: RegExp): Promise<number> {
  assert.equal((await callBridge(app.driver, "write_pty", { id, data: command })).ok, true);
  let seen = "";
  const deadline = Date.now() + 15_000;
  while (Date.now() < deadline) {
    const read = await callBridge(app.driver, "read_pty", { id });
    assert.equal(read.ok, true, String(read.error));
    seen += (read.value as { output: string }).output;
    const match = pattern.exec(seen);
    if (match) return Number(match[1]);
    await new Promise((r) => setTimeout(r, 50));
  }
  throw new Error(`No ${pattern} from session ${id}; it wrote ${JSON.stringify(seen)}`);
}

describe("a crashed web process and a reloaded page", () => {
  const program = useSignedInProgram({ shell: true, student: STUDENT });
  let app: App;

  before(async () => {
    app = program.app;
  });

  // First, so that no earlier death counts towards the three.
  test("three deaths in a row show the native message instead of a reload; its Reload brings the client back", async (t) => {
    const before = processLines(app).length;
    for (const round of [1, 2]) {
      await killWebProcess(app);
      await waitForClientBack(app, 10_000);
      assert.equal(processLines(app).length, before + round);
    }
    await killWebProcess(app);
    await waitFor(() => processLines(app).length === before + 3, "the third line");
    assert.deepEqual(processLines(app).slice(before), [CRASH_LINE, CRASH_LINE, GIVE_UP_LINE]);
    // Not reloaded: no web process was started for the page again.
    assert.deepEqual(childProcesses(app.pid(), "WebKitWebProces"), []);
    t.diagnostic(`message: ${captureWindow("crash-message")}`);

    // The message's Reload button has the focus: Return in the window loads the client again.
    focusProgramWindow();
    pressKeys("Return");
    await waitForClientBack(app, 10_000);
    assert.equal(processLines(app).length, before + 3);
  });

  test("killing the web process brings the client back within ten seconds, still signed in", async () => {
    const before = processLines(app).length;
    await killWebProcess(app);
    await waitForClientBack(app, 10_000);
    assert.deepEqual(processLines(app).slice(before), [CRASH_LINE]);
  });

  test("a reload ends the shells the old page opened; a background program started before it still runs", async () => {
    // The self-paced view's terminal panel opens a shell of its own, as does the page after the reload.
    await openSelfPacedTerminal(app.driver).catch(async (error: Error) => {
      const page = await app.driver.executeScript<string>("return location.href + '\\n' + document.body.innerText.slice(0, 500)");
      throw new Error(`${error.message}\nthe page: ${page}\nwindow: ${captureWindow("recovery-self-paced")}`);
    });
    const panelShells = childProcesses(app.pid(), "bash");
    assert.equal(panelShells.length, 1, "the panel's shell");
    const sessions: number[] = [];
    for (let i = 0; i < 2; i++) {
      const spawned = await callBridge(app.driver, "spawn_pty", { cols: 80, rows: 24 });
      assert.equal(spawned.ok, true, String(spawned.error));
      sessions.push(spawned.value as number);
    }
    const shells: number[] = [...panelShells];
    for (const id of sessions) shells.push(await shellAnswer(app, id, "echo QLM=$$=MLQ\n", /QLM=(\d+)=MLQ/));
    const job = await shellAnswer(app, sessions[0], "sleep 600 & echo JOB=$!=BOJ\n", /JOB=(\d+)=BOJ/);
    const spawned = await callBridge(app.driver, "spawn_process", { program: "sleep", args: ["600"] });
    assert.equal(spawned.ok, true, String(spawned.error));
    const background = spawned.value as number;
    try {
      for (const pid of [...shells, job, background]) assert.ok(isRunning(pid), `${pid} runs before the reload`);

      await app.driver.executeScript("window.__qlmOldPage = true;");
      await app.driver.navigate().refresh();
      await waitInPage(app.driver, `!window.__qlmOldPage && !!document.querySelector(".terminal-panel .xterm-rows")`, 30_000);

      await waitFor(() => [...shells, job].every((pid) => !isRunning(pid)), "the old page's shells and their job to end");
      assert.ok(isRunning(background), "the background program still runs");
      assert.deepEqual(await callBridge(app.driver, "is_process_running", { pid: background }), { ok: true, value: true });
      for (const id of sessions) {
        assert.deepEqual(await callBridge(app.driver, "read_pty", { id }), {
          ok: false, error: `PTY session ${id} not found`, errorType: "string",
        });
      }

      // The new page's panel has a new shell, untouched by the ending of the old page's.
      await waitForLastRow(app.driver, PROMPT);
      const newShells = childProcesses(app.pid(), "bash");
      assert.equal(newShells.length, 1, "the new panel's shell");
      assert.ok(!shells.includes(newShells[0]));
      await typeInTerminal(app.driver, "echo after reload\n");
      await waitInPage(app.driver, `(${SCREEN_ROWS}).filter((row) => row !== "").slice(-2).join("|") === "after reload|${PROMPT}"`);
    } finally {
      await callBridge(app.driver, "kill_process", { pid: background });
    }
    await waitFor(() => !isRunning(background), "the background program to end once killed");
  });
});

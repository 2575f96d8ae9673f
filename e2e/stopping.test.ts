// The real program stopped from the terminal that started it: Ctrl+C reaches the whole process
// group, the page's web process included (also when the program itself was started ignoring it,
// as scripts/run.sh starts it), and a plain `kill` (as scripts/run.sh then stops it) reaches the
// program alone. Either way the program stops as closing its window does: status 0, and no
// word of a crashed web process on standard error, nor a reload on the way out.

import assert from "node:assert/strict";
import { describe, test } from "node:test";
import { childProcesses, launchProgram, processGroup } from "./harness.ts";
import { waitForSignInScreen } from "./student.ts";

const PROCESS_LINE = "qlm-student: the page's web process";

/** Settles with `value` after `ms`: a generous bound, so that a program that never stops fails the test. */
const settled = <T>(ms: number, value: T) => new Promise<T>((resolveValue) => setTimeout(() => resolveValue(value), ms).unref());

describe("stopping the program from its terminal", () => {
  for (const [name, signal, toGroup, ignoringInterrupt] of [
    ["Ctrl+C: SIGINT to the program's process group", "SIGINT", true, false],
    // The program outlives the signal it ignored, but its web process does not.
    ["Ctrl+C under scripts/run.sh, which starts the program with SIGINT ignored", "SIGINT", true, true],
    ["SIGTERM to the program alone", "SIGTERM", false, false],
  ] as const) {
    test(`${name} stops it with status 0 and no crash line`, async () => {
      const program = await launchProgram({ ignoringInterrupt });
      try {
        await waitForSignInScreen(program.driver);
        const webProcesses = childProcesses(program.pid, "WebKitWebProces");
        assert.ok(webProcesses.length > 0, "the program has a web process");
        if (toGroup) {
          // Otherwise the signal would not reach the web process, and the journey would prove nothing.
          assert.deepEqual(webProcesses.map(processGroup), webProcesses.map(() => program.pid), "the web process is in the program's group");
        }
        process.kill(toGroup ? -program.pid : program.pid, signal);
        const exited = await Promise.race([program.exited, settled(60_000, "still running")]);
        assert.deepEqual(exited, { code: 0, signal: null }, program.stderr());
        assert.deepEqual(
          program.stderr().split("\n").filter((line) => line.startsWith(PROCESS_LINE)),
          [],
        );
      } finally {
        await program.stop();
      }
    });
  }
});

// Prints figures for the host: start-up to a mounted client, bridge round trip, and the
// memory of the program's process tree. Run under a display: xvfb-run -a npx tsx bench/host-bench.ts
import { execFileSync } from "node:child_process";
import { startApp, waitInPage } from "../e2e/harness.ts";

function median(values: number[]): number {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

const startTimes: number[] = [];
for (let run = 0; run < 3; run++) {
  const begin = performance.now();
  const app = await startApp();
  await waitInPage(app.driver, `!!document.querySelector("#root > *")`);
  startTimes.push(performance.now() - begin);
  if (run < 2) await app.stop();
  else {
    const roundTrips = (await app.driver.executeAsyncScript(`
      const done = arguments[0];
      (async () => {
        const times = [];
        for (let i = 0; i < 500; i++) {
          const t = performance.now();
          await window.__QLM_HOST__.invoke("is_process_running", { pid: 1 });
          times.push(performance.now() - t);
        }
        done(times);
      })();`)) as number[];
    console.log(`bridge round trip (is_process_running, 500 calls): median ${median(roundTrips).toFixed(3)} ms, p95 ${[...roundTrips].sort((a, b) => a - b)[474].toFixed(3)} ms`);
    const pids = execFileSync("pgrep", ["-f", "qlm-student|WebKitWebProcess|WebKitNetworkProcess"]).toString().trim().split("\n");
    let pssKb = 0;
    for (const pid of pids) {
      try {
        const rollup = execFileSync("cat", [`/proc/${pid}/smaps_rollup`]).toString();
        pssKb += Number(/^Pss:\s+(\d+)/m.exec(rollup)?.[1] ?? 0);
      } catch {
        // process ended meanwhile
      }
    }
    console.log(`memory of the program's process tree (PSS): ${(pssKb / 1024).toFixed(0)} MiB`);
    await app.stop();
  }
}
console.log(`start to mounted client (WebDriver session included): median ${median(startTimes).toFixed(0)} ms over 3 runs`);

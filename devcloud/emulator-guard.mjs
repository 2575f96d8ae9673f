// Runs firebase-tools for the local cloud and makes sure it does not outlive it.
//
//   node emulator-guard.mjs <firebase cli> <arguments…>
//
// The local cloud keeps this process's standard input open for as long as it runs. When the
// input ends (the local cloud's process is gone, however it ended), firebase-tools is told to
// shut down, and anything left of this process group is killed shortly after.

import { spawn } from "node:child_process";

const SHUTDOWN_GRACE_MS = 15_000;

const [cli, ...args] = process.argv.slice(2);
const firebase = spawn(process.execPath, [cli, ...args], { stdio: ["ignore", "inherit", "inherit"] });

let ownerGone = false;
let stopping = false;
function stop() {
  if (stopping) return;
  stopping = true;
  firebase.kill("SIGTERM");
  setTimeout(() => process.kill(-process.pid, "SIGKILL"), SHUTDOWN_GRACE_MS).unref();
}

process.on("SIGTERM", stop);
process.on("SIGINT", stop);
process.stdin.on("end", () => {
  ownerGone = true;
  stop();
});
process.stdin.on("error", () => {
  ownerGone = true;
  stop();
});
process.stdin.resume();

firebase.on("exit", (code, signal) => {
  // With the owner gone nobody will clean up after firebase-tools' own children.
  if (ownerGone) process.kill(-process.pid, "SIGKILL");
  process.exit(code ?? (signal ? 1 : 0));
});

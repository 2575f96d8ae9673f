// Waits until the local cloud started in the background answers (at most two minutes). Given the
// background process's id, it gives up as soon as that process has ended.
import { localCloudRunning } from "../devcloud/start.ts";

const pid = process.argv[2] ? Number(process.argv[2]) : undefined;
const alive = () => {
  if (pid === undefined) return true;
  try {
    process.kill(pid, 0);
    return true;
  } catch {
    return false;
  }
};

const deadline = Date.now() + 120_000;
while (!(await localCloudRunning())) {
  if (!alive()) {
    console.error("The local cloud stopped while starting.");
    process.exit(1);
  }
  if (Date.now() > deadline) {
    console.error("The local cloud did not come up within two minutes.");
    process.exit(1);
  }
  await new Promise((r) => setTimeout(r, 500));
}
console.log("Local cloud is up.");

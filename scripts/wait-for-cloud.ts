// Waits until the local cloud started in the background answers (at most two minutes).
import { localCloudRunning } from "../devcloud/start.ts";

const deadline = Date.now() + 120_000;
while (!(await localCloudRunning())) {
  if (Date.now() > deadline) {
    console.error("The local cloud did not come up within two minutes.");
    process.exit(1);
  }
  await new Promise((r) => setTimeout(r, 500));
}
console.log("Local cloud is up.");

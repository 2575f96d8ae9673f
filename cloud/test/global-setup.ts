// Brings up the local cloud once for the whole suite (or uses the one already running)
// and takes down only what it started.

import { startLocalCloud, type LocalCloud } from "../../devcloud/local-cloud.ts";

let cloud: LocalCloud | null = null;

export async function setup(): Promise<void> {
  cloud = await startLocalCloud({ reuseRunning: true, log: (line) => console.log(`[local cloud] ${line}`) });
}

export async function teardown(): Promise<void> {
  await cloud?.stop();
}

// Brings up the local cloud once for the whole suite (or uses the one already running)
// and takes down only what it started.

import type { TestProject } from "vitest/node";

import { debugEnabled } from "../../devcloud/config.ts";
import { startLocalCloud, type LocalCloud } from "../../devcloud/start.ts";

declare module "vitest" {
  export interface ProvidedContext {
    /** The suite runs on a local cloud someone else started: leave its data alone. */
    localCloudShared: boolean;
  }
}

let cloud: LocalCloud | null = null;

export async function setup(project: TestProject): Promise<void> {
  cloud = await startLocalCloud({
    reuseRunning: true,
    log: (line) => console.log(`[local cloud] ${line}`),
    // Every function call shows up here: only when debugging.
    emulatorLog: debugEnabled() ? (line) => console.log(`[emulators] ${line}`) : undefined,
  });
  project.provide("localCloudShared", cloud.reused);
}

export async function teardown(): Promise<void> {
  await cloud?.stop();
}

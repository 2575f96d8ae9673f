import { defineConfig } from "vitest/config";
import { cloudSettingsPlugin } from "../../tools/vite/cloud-settings";

// The cloud suite runs against one local cloud (started once by global-setup.ts, or the one
// already running), one file at a time: the files share its accounts and databases. It also runs
// the client's data modules that talk to the cloud (client/**/*.cloud.test.ts), with the local
// cloud's settings compiled in as in the default build.
export default defineConfig({
  plugins: [cloudSettingsPlugin({ QLM_CLOUD: "local" })],
  test: {
    root: new URL("../..", import.meta.url).pathname,
    include: ["cloud/test/**/*.test.ts", "client/**/*.cloud.test.ts"],
    environment: "node",
    globalSetup: ["cloud/test/global-setup.ts"],
    fileParallelism: false,
    pool: "forks",
    poolOptions: { forks: { singleFork: true } },
    testTimeout: 60_000,
    hookTimeout: 180_000,
    reporters: ["verbose"],
  },
});

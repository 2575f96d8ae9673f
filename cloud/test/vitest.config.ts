import { defineConfig } from "vitest/config";

// The cloud suite runs against one local cloud (started once by global-setup.ts, or the one
// already running), one file at a time: the files share its accounts and databases.
export default defineConfig({
  test: {
    root: new URL("../..", import.meta.url).pathname,
    include: ["cloud/test/**/*.test.ts"],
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

import { fileURLToPath } from "node:url";
import { defineConfig } from "vitest/config";

// The local cloud's own tests: unit tests of the pure logic, and HTTP and
// WebSocket tests of both services.
export default defineConfig({
  root: fileURLToPath(new URL("..", import.meta.url)),
  test: {
    include: ["devcloud/test/**/*.test.ts"],
    environment: "node",
    // Files run one after another: the machine is shared.
    fileParallelism: false,
    testTimeout: 60_000,
    hookTimeout: 240_000,
  },
});

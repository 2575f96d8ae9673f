import { fileURLToPath } from "node:url";
import { defineConfig } from "vitest/config";

// The SDK contract: the client's operations and data layer through the real SDK, from Node and
// Chromium, against the local services (and the official Firestore emulator where installed).
export default defineConfig({
  root: fileURLToPath(new URL("../..", import.meta.url)),
  test: {
    include: ["tests/contract/**/*.test.ts"],
    environment: "node",
    // Files run one after another: the machine is shared and the browser run is heavy.
    fileParallelism: false,
    testTimeout: 60_000,
    hookTimeout: 240_000,
  },
});

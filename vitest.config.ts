import { configDefaults, defineConfig } from "vitest/config";
import solid from "vite-plugin-solid";
import { cloudSettingsPlugin } from "./client/data/firebase-config";

// Client unit tests: jsdom, Solid compiled for the browser (not its server build), and the local
// cloud settings compiled in as in the default build.
export default defineConfig({
  plugins: [solid(), cloudSettingsPlugin({ QLM_CLOUD: "local" })],
  resolve: { conditions: ["development", "browser"] },
  test: {
    environment: "jsdom",
    include: ["client/**/*.test.{ts,tsx}"],
    // Tests that need the local cloud run in the cloud suite.
    exclude: [...configDefaults.exclude, "client/**/*.cloud.test.ts"],
    server: { deps: { inline: [/solid-js/, /@solidjs\/router/, /lucide-solid/] } },
    pool: "forks",
    poolOptions: { forks: { maxForks: 2, minForks: 1 } },
  },
});

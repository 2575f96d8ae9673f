import { configDefaults, defineConfig } from "vitest/config";
import solid from "vite-plugin-solid";
import { cloudSettingsPlugin } from "./tools/vite/cloud-settings";

// Client unit tests, with the shared model's and the build plug-in's: Solid compiled for the browser
// (not its server build), and the local cloud settings compiled in as in the default build. Tests run
// in plain Node; a file that draws or needs the page's globals asks for jsdom in its first line
// (`// @vitest-environment jsdom`), since setting up jsdom costs far more than most tests take.
export default defineConfig({
  plugins: [solid(), cloudSettingsPlugin({ QLM_CLOUD: "local" })],
  resolve: { conditions: ["development", "browser"] },
  test: {
    environment: "node",
    include: ["client/**/*.test.{ts,tsx}", "model/**/*.test.ts", "tools/vite/**/*.test.ts"],
    // Tests that need the local cloud run in the cloud suite.
    exclude: [...configDefaults.exclude, "client/**/*.cloud.test.ts"],
    server: { deps: { inline: [/solid-js/, /@solidjs\/router/, /lucide-solid/] } },
    // Each file still runs in a context of its own, but inside a worker that stays: a new process
    // per file, and jsdom set up afresh in each, cost more than the tests themselves.
    pool: "vmForks",
    poolOptions: { vmForks: { maxForks: 2, minForks: 1 } },
  },
});

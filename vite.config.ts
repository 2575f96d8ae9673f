import { defineConfig } from "vite";
import solid from "vite-plugin-solid";
import tailwindcss from "@tailwindcss/vite";
import { cloudSettingsPlugin } from "./tools/vite/cloud-settings";

// The client lives in client/ and is built into dist/, which the native build embeds.
// The development server is what a development build of the host loads.
export default defineConfig({
  root: "client",
  plugins: [solid(), tailwindcss(), cloudSettingsPlugin()],
  build: {
    outDir: "../dist",
    emptyOutDir: true,
    target: "es2022",
    modulePreload: { polyfill: false },
  },
  server: { host: "127.0.0.1", port: 1422, strictPort: true },
});

// The contract table through the SDK's browser build in headless Chromium.
// The page comes from a loopback origin other than the services', so every
// Firestore call goes through a CORS preflight as it does from the app.

import { mkdtemp, readFile, rm } from "node:fs/promises";
import { createServer, type Server } from "node:http";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import { chromium, type BrowserContext } from "playwright-core";
import { build } from "vite";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { listen, type RunningServer } from "../../devcloud/net.ts";
import { startServices, type Services } from "../../devcloud/services.ts";
import type { CaseResult } from "./browser-entry.ts";
import { contractCases } from "./table.ts";

const CHROMIUM = process.env.QLM_CHROMIUM ?? "/usr/bin/chromium";
const repoRoot = fileURLToPath(new URL("../..", import.meta.url));
const entry = fileURLToPath(new URL("./browser-entry.ts", import.meta.url));

let services: Services;
let page: RunningServer;
let browser: BrowserContext;
let workDir: string;
const results = new Map<string, CaseResult>();
const consoleLines: string[] = [];

async function buildBundle(outDir: string): Promise<void> {
  await build({
    configFile: false,
    root: repoRoot,
    logLevel: "warn",
    publicDir: false,
    build: {
      outDir,
      emptyOutDir: true,
      minify: false,
      target: "es2022",
      rollupOptions: { input: entry, output: { format: "es", entryFileNames: "bundle.js", inlineDynamicImports: true } },
    },
  });
}

async function servePage(dir: string): Promise<RunningServer> {
  const bundle = await readFile(join(dir, "bundle.js"));
  const html = '<!doctype html><meta charset="utf-8"><title>contract</title><script type="module" src="/bundle.js"></script>';
  const server: Server = createServer((req, res) => {
    if (req.url === "/bundle.js") res.writeHead(200, { "content-type": "text/javascript" }).end(bundle);
    else if (req.url?.startsWith("/?") || req.url === "/") res.writeHead(200, { "content-type": "text/html" }).end(html);
    else res.writeHead(404).end();
  });
  return listen(server, "127.0.0.1", 0, "contract page");
}

beforeAll(async () => {
  workDir = await mkdtemp(join(tmpdir(), "devcloud-contract-"));
  services = await startServices({ firestorePort: 0, databasePort: 0 });
  await buildBundle(join(workDir, "bundle"));
  page = await servePage(join(workDir, "bundle"));
  browser = await chromium.launchPersistentContext(join(workDir, "profile"), {
    executablePath: CHROMIUM,
    headless: true,
    args: ["--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking", "--disable-component-update", "--disable-sync"],
  });
  const tab = await browser.newPage();
  tab.on("console", (m) => consoleLines.push(`${m.type()}: ${m.text()}`));
  tab.on("pageerror", (e) => consoleLines.push(`pageerror: ${e.message}`));
  await tab.goto(`${page.url}/?firestore=${services.firestore.port}&database=${services.database.port}`);
  // Generous guard against a hang; the run normally finishes in a few seconds.
  const handle = await tab.waitForFunction(() => window.contractResults, undefined, { timeout: 180_000 });
  for (const r of (await handle.jsonValue()) as CaseResult[]) results.set(r.name, r);
});

afterAll(async () => {
  await browser?.close();
  await page?.close();
  await services?.close();
  if (workDir) await rm(workDir, { recursive: true, force: true });
});

describe("contract through the SDK in Chromium", () => {
  it("page started", () => {
    const startup = results.get("page start-up");
    expect(startup?.error, consoleLines.join("\n")).toBeUndefined();
  });
  for (const c of contractCases)
    it(`${c.service}: ${c.name}`, () => {
      const r = results.get(c.name);
      expect(r, `no result for this case; page console:\n${consoleLines.join("\n")}`).toBeDefined();
      expect(r!.error ?? null).toBeNull();
      expect(r!.ok).toBe(true);
    });
});

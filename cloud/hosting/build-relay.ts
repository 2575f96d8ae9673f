// Builds the sign-in relay page: the HTML file and one bundled script with the project's
// settings compiled in. The local cloud builds it in memory at start; a deployment writes
// it to a folder for Firebase Hosting:
//
//   QLM_FIREBASE_CONFIG='{"apiKey":…,"authDomain":…,"projectId":…}' \
//     npx tsx cloud/hosting/build-relay.ts --production --out cloud/hosting/dist

import { mkdir, readFile, writeFile } from "node:fs/promises";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";

import { build } from "esbuild";

import type { RelayPageSettings } from "./auth-relay/settings.ts";

const PAGE_DIR = join(dirname(fileURLToPath(import.meta.url)), "auth-relay");

/** Where the page's files are served from, relative to the site root. */
export const RELAY_PAGE_PATH = "/auth-relay";
export const RELAY_SCRIPT_PATH = "/assets/auth-relay.js";

export interface RelayPage {
  html: string;
  script: string;
}

export async function buildRelayPage(settings: RelayPageSettings, options: { minify?: boolean } = {}): Promise<RelayPage> {
  const result = await build({
    entryPoints: [join(PAGE_DIR, "relay.ts")],
    bundle: true,
    write: false,
    format: "esm",
    platform: "browser",
    target: "es2022",
    minify: options.minify ?? false,
    legalComments: "none",
    logLevel: "silent",
    define: { __RELAY_SETTINGS__: JSON.stringify(settings) },
  });
  const html = await readFile(join(PAGE_DIR, "auth-relay.html"), "utf8");
  return { html, script: result.outputFiles[0].text };
}

// Build variables of a deployment, the same the client's production build reads:
// QLM_FIREBASE_CONFIG holds the real project's web settings as JSON.
const CONFIG_VARIABLE = "QLM_FIREBASE_CONFIG";
const REQUIRED_SETTINGS = ["apiKey", "authDomain", "projectId"] as const;
const OPTIONAL_SETTINGS = ["appId", "messagingSenderId", "storageBucket"] as const;
const REGION_VARIABLE = "QLM_FUNCTIONS_REGION";

export function productionRelaySettings(env: Record<string, string | undefined>): RelayPageSettings {
  const raw = env[CONFIG_VARIABLE]?.trim();
  if (!raw) {
    throw new Error(`The production relay page needs ${CONFIG_VARIABLE}: the Firebase project's web settings as JSON.`);
  }
  let parsed: unknown;
  try {
    parsed = JSON.parse(raw);
  } catch (error) {
    throw new Error(`${CONFIG_VARIABLE} is not valid JSON: ${(error as Error).message}`);
  }
  if (typeof parsed !== "object" || parsed === null || Array.isArray(parsed)) {
    throw new Error(`${CONFIG_VARIABLE} must be a JSON object.`);
  }
  const record = parsed as Record<string, unknown>;
  const text = (key: string) => (typeof record[key] === "string" ? (record[key] as string).trim() : "");
  const missing = REQUIRED_SETTINGS.filter((key) => text(key) === "");
  if (missing.length > 0) {
    throw new Error(`${CONFIG_VARIABLE} lacks these settings (non-empty texts): ${missing.join(", ")}.`);
  }
  const firebase: RelayPageSettings["firebase"] = { apiKey: text("apiKey"), authDomain: text("authDomain"), projectId: text("projectId") };
  for (const key of OPTIONAL_SETTINGS) if (text(key) !== "") firebase[key] = text(key);
  return { firebase, functionsRegion: env[REGION_VARIABLE]?.trim() || "us-central1" };
}

async function writeProductionPage(outDir: string): Promise<void> {
  const page = await buildRelayPage(productionRelaySettings(process.env), { minify: true });
  await mkdir(join(outDir, "assets"), { recursive: true });
  // Firebase Hosting's clean URLs serve auth-relay.html at /auth-relay.
  await writeFile(join(outDir, "auth-relay.html"), page.html);
  await writeFile(join(outDir, RELAY_SCRIPT_PATH.slice(1)), page.script);
  console.log(`Relay page written to ${outDir}`);
}

function parseArguments(argv: string[]): { outDir: string } {
  const outIndex = argv.indexOf("--out");
  if (!argv.includes("--production") || outIndex < 0 || !argv[outIndex + 1]) {
    throw new Error("usage: build-relay.ts --production --out <folder>");
  }
  return { outDir: resolve(argv[outIndex + 1]) };
}

if (process.argv[1] && import.meta.url === pathToFileURL(resolve(process.argv[1])).href) {
  try {
    await writeProductionPage(parseArguments(process.argv.slice(2)).outDir);
  } catch (error) {
    console.error(error instanceof Error ? error.message : error);
    process.exit(1);
  }
}

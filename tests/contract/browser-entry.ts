// Page script of the browser contract run: the same table as in Node, through
// the browser build of the SDK; the REST API is the second writer.

import { clientApp, contractEnv, restWriter } from "./env.ts";
import { contractCases, runCase } from "./table.ts";

export interface CaseResult {
  name: string;
  ok: boolean;
  error?: string;
}

declare global {
  interface Window {
    contractResults?: CaseResult[];
  }
}

async function main(): Promise<void> {
  const params = new URLSearchParams(location.search);
  const endpoints = { host: "127.0.0.1", firestorePort: Number(params.get("firestore")), databasePort: Number(params.get("database")) };
  const env = contractEnv(endpoints, clientApp("contract-browser"), restWriter(endpoints));
  const results: CaseResult[] = [];
  for (const c of contractCases) {
    try {
      await runCase(c, env);
      results.push({ name: c.name, ok: true });
    } catch (err) {
      results.push({ name: c.name, ok: false, error: err instanceof Error ? err.message : String(err) });
    }
  }
  window.contractResults = results;
}

main().catch((err) => {
  window.contractResults = [{ name: "page start-up", ok: false, error: String(err) }];
});

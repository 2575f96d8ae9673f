// Loads the demo data set into the running local services, replacing what they hold.

import { catalogueDataSet } from "./catalogue.ts";
import { liveNodes } from "./live.ts";
import { DEMO_ROSTER, enrollmentNodes } from "./roster.ts";

export interface SeedTargets {
  projectId: string;
  /** Base address of the local Firestore service, e.g. http://127.0.0.1:8181 */
  firestoreUrl: string;
  /** Base address of the local Realtime Database service, e.g. http://127.0.0.1:9000 */
  databaseUrl: string;
  databaseNamespace: string;
}

// firebase-admin's credential for emulated services: full access, no rules.
const ADMIN_AUTHORIZATION = "Bearer owner";

/** The whole Realtime Database tree of the demo: live classes, broadcasts and the roster. */
export function databaseTree(nowMs: number): Record<string, unknown> {
  return { ...liveNodes(nowMs), enrollments: enrollmentNodes(DEMO_ROSTER) };
}

async function expectOk(response: Response, what: string): Promise<void> {
  if (!response.ok) {
    throw new Error(`${what} failed: HTTP ${response.status} ${(await response.text()).slice(0, 300)}`);
  }
}

/** Empties the Firestore database and loads the catalogue. */
export async function loadCatalogue(targets: SeedTargets): Promise<void> {
  const base = `${targets.firestoreUrl}/emulator/v1/projects/${encodeURIComponent(targets.projectId)}`;
  await expectOk(
    await fetch(`${base}/databases/(default)/documents`, { method: "DELETE" }),
    "Clearing the local Firestore",
  );
  await expectOk(
    await fetch(`${base}:load`, {
      method: "POST",
      headers: { "content-type": "application/json" },
      body: JSON.stringify(catalogueDataSet()),
    }),
    "Loading the course catalogue",
  );
}

/** Replaces the whole Realtime Database (relay nodes and questions included) with the demo tree. */
export async function loadDatabase(targets: SeedTargets, nowMs = Date.now()): Promise<void> {
  const url = `${targets.databaseUrl}/.json?ns=${encodeURIComponent(targets.databaseNamespace)}`;
  await expectOk(
    await fetch(url, {
      method: "PUT",
      headers: { "content-type": "application/json", authorization: ADMIN_AUTHORIZATION },
      body: JSON.stringify(databaseTree(nowMs)),
    }),
    "Loading the Realtime Database",
  );
}

/**
 * The catalogue first: loading the roster into the database writes its copies into
 * Firestore (course_access), which emptying Firestore afterwards would lose.
 */
export async function loadSeed(targets: SeedTargets): Promise<void> {
  await loadCatalogue(targets);
  await loadDatabase(targets);
}

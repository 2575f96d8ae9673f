// The project's security rules, read from cloud/ where firebase.json names them, as a
// deploy would. The local cloud always enforces them: a rules file it cannot read or
// does not understand stops the start with a message naming the file and the problem.

import { readFileSync } from "node:fs";
import { join } from "node:path";

import { CLOUD_DIR } from "./emulators.ts";
import { FirestoreRules } from "./firestore/rules/engine.ts";
import { DatabaseRules } from "./rtdb/rules.ts";

export interface CloudRules {
  database: DatabaseRules;
  firestore: FirestoreRules;
}

function readCloudFile(name: string): string {
  try {
    return readFileSync(join(CLOUD_DIR, name), "utf8");
  } catch (err) {
    throw new Error(`Cannot read cloud/${name}: ${(err as Error).message}`);
  }
}

/** The rules files named by cloud/firebase.json ("database.rules", "firestore.rules"). */
export function loadCloudRules(): CloudRules {
  const config = JSON.parse(readCloudFile("firebase.json")) as Record<string, { rules?: unknown } | undefined>;
  const fileOf = (service: "database" | "firestore") => {
    const name = config[service]?.rules;
    if (typeof name !== "string") throw new Error(`cloud/firebase.json names no "${service}.rules" file`);
    return name;
  };
  const databaseFile = fileOf("database");
  const firestoreFile = fileOf("firestore");
  return {
    database: DatabaseRules.parse(readCloudFile(databaseFile), `cloud/${databaseFile}`),
    firestore: FirestoreRules.parse(readCloudFile(firestoreFile), `cloud/${firestoreFile}`),
  };
}

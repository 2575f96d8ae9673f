// Starts the local Firestore and Realtime Database together.
//   tsx devcloud/services.ts      serves both on their fixed ports until Ctrl-C
// Other tools import startServices() to run them in-process.

import { pathToFileURL } from "node:url";
import { DATABASE_NAMESPACE, DATABASE_PORT, FIRESTORE_PORT, HOST, PROJECT_ID } from "./config.ts";
import { type FirestoreService, startFirestore } from "./firestore/server.ts";
import { type DatabaseService, startDatabase } from "./rtdb/server.ts";

export interface ServicesOptions {
  host?: string;
  /** 0 picks a free port. */
  firestorePort?: number;
  databasePort?: number;
  projectId?: string;
  namespace?: string;
}

export interface Services {
  firestore: FirestoreService;
  database: DatabaseService;
  close(): Promise<void>;
}

export { startDatabase, startFirestore };

export async function startServices(options: ServicesOptions = {}): Promise<Services> {
  const host = options.host ?? HOST;
  const projectId = options.projectId ?? PROJECT_ID;
  const firestore = await startFirestore({ host, port: options.firestorePort ?? FIRESTORE_PORT, projectId });
  let database: DatabaseService;
  try {
    database = await startDatabase({ host, port: options.databasePort ?? DATABASE_PORT, projectId, namespace: options.namespace });
  } catch (err) {
    await firestore.close();
    throw err;
  }
  return {
    firestore,
    database,
    async close() {
      await Promise.all([firestore.close(), database.close()]);
    },
  };
}

async function main(): Promise<void> {
  if (process.argv.includes("--help")) {
    console.log(`Serves the local Firestore on ${HOST}:${FIRESTORE_PORT} and the local Realtime Database on ${HOST}:${DATABASE_PORT}. Stop with Ctrl-C.`);
    return;
  }
  let services: Services;
  try {
    services = await startServices();
  } catch (err) {
    console.error(`Could not start the local services: ${(err as Error).message}`);
    process.exit(1);
  }
  console.log(`Firestore:         ${services.firestore.url}  (project ${PROJECT_ID})`);
  console.log(`Realtime Database: ${services.database.url}?ns=${DATABASE_NAMESPACE}`);
  console.log("Ready. Data is kept in memory only; Ctrl-C stops.");
  let stopping = false;
  const stop = (signal: string) => {
    if (stopping) return;
    stopping = true;
    console.log(`${signal}: stopping.`);
    services.close().then(
      () => process.exit(0),
      (err) => {
        console.error(`Error while stopping: ${(err as Error).message}`);
        process.exit(1);
      },
    );
  };
  process.on("SIGINT", () => stop("SIGINT"));
  process.on("SIGTERM", () => stop("SIGTERM"));
}

if (process.argv[1] && import.meta.url === pathToFileURL(process.argv[1]).href) void main();

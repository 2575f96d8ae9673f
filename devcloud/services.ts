// Starts the local Firestore and Realtime Database together.
//   tsx devcloud/services.ts      serves both on their fixed ports until Ctrl-C or SIGTERM
//   --firestore-port N, --database-port N   other ports (0 picks free ones)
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

function portOption(args: string[], name: string): number | undefined {
  const i = args.indexOf(name);
  if (i === -1) return undefined;
  const port = Number(args[i + 1]);
  if (!Number.isInteger(port) || port < 0 || port > 65535) {
    console.error(`${name} needs a port number between 0 and 65535`);
    process.exit(2);
  }
  return port;
}

async function main(): Promise<void> {
  const args = process.argv.slice(2);
  if (args.includes("--help")) {
    console.log(
      `Serves the local Firestore on ${HOST}:${FIRESTORE_PORT} and the local Realtime Database on ${HOST}:${DATABASE_PORT}.\n` +
        "Options: --firestore-port N, --database-port N. Stop with Ctrl-C.",
    );
    return;
  }
  let services: Services;
  try {
    services = await startServices({ firestorePort: portOption(args, "--firestore-port"), databasePort: portOption(args, "--database-port") });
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

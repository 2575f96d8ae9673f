// The contract table through the real SDK in Node; the admin SDK is the second writer.

import { deleteApp } from "firebase/app";
import admin from "firebase-admin";
import { afterAll, beforeAll, describe, it } from "vitest";
import { startServices, type Services } from "../../devcloud/services.ts";
import { clientApp, contractEnv, NAMESPACE, PROJECT } from "./env.ts";
import { type ContractEnv, contractCases, runCase, type SecondWriter } from "./table.ts";

let services: Services;
let env: ContractEnv;
let adminApp: admin.app.App;
const client = clientApp("contract-node");

beforeAll(async () => {
  services = await startServices({ firestorePort: 0, databasePort: 0 });
  const endpoints = { host: "127.0.0.1", firestorePort: services.firestore.port, databasePort: services.database.port };
  // How firebase-admin finds a local database (the Functions emulator sets the same variable).
  process.env.FIREBASE_DATABASE_EMULATOR_HOST = `127.0.0.1:${endpoints.databasePort}`;
  adminApp = admin.initializeApp({ projectId: PROJECT, databaseURL: `http://127.0.0.1:${endpoints.databasePort}?ns=${NAMESPACE}` }, "contract-admin");
  const adminDb = admin.database(adminApp);
  const adminWriter: SecondWriter = {
    set: (path, value) => adminDb.ref(path).set(value),
    update: (path, children) => adminDb.ref(path).update(children),
    remove: (path) => adminDb.ref(path).remove(),
  };
  env = contractEnv(endpoints, client, adminWriter);
});

afterAll(async () => {
  await adminApp?.delete();
  await deleteApp(client);
  delete process.env.FIREBASE_DATABASE_EMULATOR_HOST;
  await services?.close();
});

describe("contract through the SDK in Node", () => {
  for (const c of contractCases) it(`${c.service}: ${c.name}`, () => runCase(c, env));
});

// Builds the contract tests' environment: client SDK handles pointed at the
// local services, and the clear endpoints. Shared by the Node and browser runs.

import { type FirebaseApp, initializeApp } from "firebase/app";
import { connectFirestoreEmulator, getFirestore, setLogLevel } from "firebase/firestore/lite";
import { connectDatabaseEmulator, forceWebSockets, getDatabase } from "firebase/database";
import type { ContractEnv, SecondWriter } from "./table.ts";

export const PROJECT = "demo-qlm";
export const NAMESPACE = "demo-qlm-default-rtdb";

export interface Endpoints {
  host: string;
  firestorePort: number;
  databasePort: number;
}

export function clientApp(name: string): FirebaseApp {
  // The client's own shape of settings; the emulator connections redirect every call.
  return initializeApp(
    {
      apiKey: "local-api-key",
      authDomain: `${PROJECT}.firebaseapp.com`,
      databaseURL: `https://${NAMESPACE}.firebaseio.com`,
      projectId: PROJECT,
      storageBucket: `${PROJECT}.appspot.com`,
      messagingSenderId: "1",
      appId: "1:1:web:1",
    },
    name,
  );
}

/** The REST API of the Realtime Database as a second writer (works from Node and from a page). */
export function restWriter(e: Endpoints): SecondWriter {
  const url = (path: string) => `http://${e.host}:${e.databasePort}/${path}.json?ns=${NAMESPACE}`;
  const send = async (method: string, path: string, body?: unknown) => {
    const res = await fetch(url(path), { method, body: body === undefined ? undefined : JSON.stringify(body) });
    if (!res.ok) throw new Error(`${method} ${path}: HTTP ${res.status} ${await res.text()}`);
  };
  return {
    set: (path, value) => send("PUT", path, value),
    update: (path, children) => send("PATCH", path, children),
    remove: (path) => send("DELETE", path),
  };
}

export function contractEnv(e: Endpoints, app: FirebaseApp, secondWriter: SecondWriter): ContractEnv {
  // Several cases expect failed writes; the SDK would log each as a warning.
  setLogLevel("error");
  const firestore = getFirestore(app);
  connectFirestoreEmulator(firestore, e.host, e.firestorePort);
  // The client's local build does the same: long polling cannot reach a local database from the app.
  forceWebSockets();
  const database = getDatabase(app);
  connectDatabaseEmulator(database, e.host, e.databasePort);
  return {
    firestore,
    database,
    secondWriter,
    async clearFirestore() {
      const res = await fetch(`http://${e.host}:${e.firestorePort}/emulator/v1/projects/${PROJECT}/databases/(default)/documents`, { method: "DELETE" });
      if (!res.ok) throw new Error(`clearing Firestore: HTTP ${res.status}`);
    },
    async clearDatabase() {
      await restWriter(e).set("", null);
    },
  };
}

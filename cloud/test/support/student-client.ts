// A student's client as the desktop app builds it: the real Firebase SDK, connected to the
// local cloud. Each call makes a separate app, so a test can run several students at once.

import { deleteApp, initializeApp, type FirebaseApp } from "firebase/app";
import { afterEach } from "vitest";
import {
  connectAuthEmulator,
  getAuth,
  sendSignInLinkToEmail,
  signInWithCustomToken,
  signInWithEmailLink,
  signOut,
  type Auth,
} from "firebase/auth";
import { connectDatabaseEmulator, forceWebSockets, getDatabase, type Database } from "firebase/database";
import { connectFirestoreEmulator, getFirestore, type Firestore } from "firebase/firestore/lite";
import { connectFunctionsEmulator, getFunctions, httpsCallable, type Functions } from "firebase/functions";

import { LOCAL_CLOUD_URLS, LOCAL_WEB_SETTINGS } from "../../../devcloud/config.ts";
import { waitForSignInLink } from "../../../devcloud/test-helpers.ts";

export interface StudentClient {
  app: FirebaseApp;
  auth: Auth;
  database: Database;
  firestore: Firestore;
  functions: Functions;
  call<T = unknown>(name: string, data?: unknown): Promise<T>;
  close(): Promise<void>;
}

let clientCount = 0;

export function newStudentClient(): StudentClient {
  const app = initializeApp(LOCAL_WEB_SETTINGS, `student-${++clientCount}-${process.pid}`);
  const auth = getAuth(app);
  connectAuthEmulator(auth, LOCAL_CLOUD_URLS.auth, { disableWarnings: true });
  forceWebSockets();
  const database = getDatabase(app);
  const { hostname, port } = new URL(LOCAL_CLOUD_URLS.database);
  connectDatabaseEmulator(database, hostname, Number(port));
  const firestore = getFirestore(app);
  const fs = new URL(LOCAL_CLOUD_URLS.firestore);
  connectFirestoreEmulator(firestore, fs.hostname, Number(fs.port));
  const functions = getFunctions(app);
  const fn = new URL(LOCAL_CLOUD_URLS.functions);
  connectFunctionsEmulator(functions, fn.hostname, Number(fn.port));
  return {
    app,
    auth,
    database,
    firestore,
    functions,
    call: async <T>(name: string, data?: unknown) => (await httpsCallable<unknown, T>(functions, name)(data)).data,
    close: async () => {
      await signOut(auth).catch(() => undefined);
      await deleteApp(app);
    },
  };
}

/** The relay page's address for a desktop sign-in, as the client builds it. */
/** A maker of student clients, every one of which is closed after each test. */
export function clientsClosedAfterEach(): () => StudentClient {
  const clients: StudentClient[] = [];
  afterEach(async () => {
    await Promise.all(clients.splice(0).map((c) => c.close()));
  });
  return () => {
    const c = newStudentClient();
    clients.push(c);
    return c;
  };
}

export function relayTarget(nonce: string, email: string): string {
  return `${LOCAL_CLOUD_URLS.relayPage}?nonce=${nonce}&email=${encodeURIComponent(email)}`;
}

/** Asks for a sign-in e-mail and returns the emulator's link for it. */
export async function requestSignInLink(client: StudentClient, email: string, target: string): Promise<string> {
  await sendSignInLinkToEmail(client.auth, email, { url: target, handleCodeInApp: true });
  const nonce = new URL(target).searchParams.get("nonce") ?? undefined;
  return waitForSignInLink(email, { nonce });
}

/** Where the e-mailed link leads: the emulator answers its action address with a redirect. */
export async function followSignInLink(link: string): Promise<string> {
  const response = await fetch(link, { redirect: "manual" });
  const location = response.headers.get("location");
  if (response.status < 300 || response.status >= 400 || location === null) {
    throw new Error(`The sign-in link answered HTTP ${response.status} without a redirect`);
  }
  return location;
}

/** Signs a client in the way the relay page does: by the e-mailed link. */
export async function signInByEmailLink(client: StudentClient, email: string, target: string): Promise<void> {
  const pageUrl = await followSignInLink(await requestSignInLink(client, email, target));
  await signInWithEmailLink(client.auth, email, pageUrl);
}

/** Signs a client in with a custom token, not by e-mail link. */
export async function signInWithToken(client: StudentClient, token: string): Promise<void> {
  await signInWithCustomToken(client.auth, token);
}

let emailCount = 0;

/** A fresh address no earlier run has used. */
export function uniqueEmail(label: string): string {
  return `${label}-${Date.now().toString(36)}-${++emailCount}@test.example.org`;
}

// Server-side access for the tests: the Realtime Database through its REST interface with
// the emulator's admin credential, and Auth accounts through firebase-admin.

import { getApps, initializeApp } from "firebase-admin/app";
import { getAuth } from "firebase-admin/auth";

import { DATABASE_NAMESPACE, LOCAL_CLOUD_URLS, PROJECT_ID } from "../../../devcloud/config.ts";

const ADMIN = { authorization: "Bearer owner" };

function nodeUrl(path: string): string {
  return `${LOCAL_CLOUD_URLS.database}/${path}.json?ns=${DATABASE_NAMESPACE}`;
}

export async function readNode(path: string): Promise<unknown> {
  const response = await fetch(nodeUrl(path), { headers: ADMIN });
  if (!response.ok) throw new Error(`Reading ${path} failed: HTTP ${response.status}`);
  return response.json();
}

export async function writeNode(path: string, value: unknown): Promise<void> {
  const response = await fetch(nodeUrl(path), { method: "PUT", headers: ADMIN, body: JSON.stringify(value) });
  if (!response.ok) throw new Error(`Writing ${path} failed: HTTP ${response.status}`);
}

export function adminAuth() {
  process.env.FIREBASE_AUTH_EMULATOR_HOST = new URL(LOCAL_CLOUD_URLS.auth).host;
  const app = getApps().find((a) => a.name === "cloud-tests") ?? initializeApp({ projectId: PROJECT_ID }, "cloud-tests");
  return getAuth(app);
}

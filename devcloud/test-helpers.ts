// What test suites do with a running local cloud besides starting it: reset its data, and
// read the sign-in links the Auth emulator "sent".

import { LOCAL_CLOUD_URLS, PROJECT_ID } from "./config.ts";
import { latestLinkFor, listSignInLinks } from "./mailbox/sign-in-links.ts";
import { loadSeed } from "./seed/load.ts";
import { SEED_TARGETS } from "./start.ts";

/** Empties both databases and loads the demo data set and roster again; removes every Auth account. */
export async function resetLocalData(): Promise<void> {
  await loadSeed(SEED_TARGETS);
  const response = await fetch(`${LOCAL_CLOUD_URLS.auth}/emulator/v1/projects/${PROJECT_ID}/accounts`, { method: "DELETE" });
  if (!response.ok) throw new Error(`Removing the Auth emulator's accounts failed: HTTP ${response.status}`);
}

/**
 * The newest unused sign-in link sent to an address (for the relay nonce, when given), as the
 * Auth emulator's action address: opening it redirects to the relay page.
 */
export async function latestSignInLink(email: string, nonce?: string): Promise<string | undefined> {
  return latestLinkFor(await listSignInLinks(LOCAL_CLOUD_URLS.auth, PROJECT_ID), email, nonce)?.link;
}

/** Like latestSignInLink, but waits (bounded) for the link to arrive. */
export async function waitForSignInLink(email: string, options: { nonce?: string; timeoutMs?: number } = {}): Promise<string> {
  const deadline = Date.now() + (options.timeoutMs ?? 10_000);
  for (;;) {
    const link = await latestSignInLink(email, options.nonce);
    if (link !== undefined) return link;
    if (Date.now() >= deadline) throw new Error(`No sign-in link for ${email} arrived in the local mailbox.`);
    await new Promise((r) => setTimeout(r, 200));
  }
}

// The sign-in e-mails the Auth emulator "sent": it keeps every unused out-of-band code
// and lists them at /emulator/v1/projects/{project}/oobCodes.

export interface SignInLink {
  email: string;
  /** The emulator's action address; opening it redirects to the link's target page. */
  link: string;
  /** The page the link leads to (the relay page, with its query), or null when absent. */
  continueUrl: string | null;
}

interface OobCode {
  email?: unknown;
  oobLink?: unknown;
  requestType?: unknown;
}

/** All unused sign-in links, oldest first. */
export async function listSignInLinks(authEmulatorUrl: string, projectId: string): Promise<SignInLink[]> {
  const response = await fetch(`${authEmulatorUrl}/emulator/v1/projects/${encodeURIComponent(projectId)}/oobCodes`);
  if (!response.ok) throw new Error(`The Auth emulator's mailbox answered HTTP ${response.status}`);
  const body = (await response.json()) as { oobCodes?: OobCode[] };
  const links: SignInLink[] = [];
  for (const code of body.oobCodes ?? []) {
    if (code.requestType !== "EMAIL_SIGNIN" || typeof code.email !== "string" || typeof code.oobLink !== "string") continue;
    links.push({ email: code.email, link: code.oobLink, continueUrl: continueUrlOf(code.oobLink) });
  }
  return links;
}

function continueUrlOf(link: string): string | null {
  try {
    return new URL(link).searchParams.get("continueUrl");
  } catch {
    return null;
  }
}

/** The relay nonce a link carries, or null for a plain browser sign-in link. */
export function nonceOf(link: SignInLink): string | null {
  if (link.continueUrl === null) return null;
  try {
    return new URL(link.continueUrl).searchParams.get("nonce");
  } catch {
    return null;
  }
}

/** The most recent unused sign-in link sent to an address (any letter case), if any. */
export function latestLinkFor(links: readonly SignInLink[], email: string, nonce?: string): SignInLink | undefined {
  const wanted = email.trim().toLowerCase();
  for (let i = links.length - 1; i >= 0; i--) {
    const l = links[i];
    if (l.email.toLowerCase() === wanted && (nonce === undefined || nonceOf(l) === nonce)) return l;
  }
  return undefined;
}

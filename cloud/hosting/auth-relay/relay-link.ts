// What an opened sign-in link asks the relay page to do, read from the page's address.

export interface RelayLink {
  /** The desktop client's hand-over nonce, or null for a plain browser sign-in. */
  nonce: string | null;
  /** The address the link was sent to, as carried by the link; null when it carries none. */
  email: string | null;
}

export function readRelayLink(pageUrl: string): RelayLink {
  const query = new URL(pageUrl).searchParams;
  return { nonce: nonEmpty(query.get("nonce")), email: nonEmpty(query.get("email")) };
}

/**
 * The page's address without the one-time sign-in parameters, so that the used code does
 * not stay in the address bar or in the browser's history.
 */
export function addressWithoutSignInCode(pageUrl: string): string {
  const url = new URL(pageUrl);
  for (const key of ["mode", "oobCode", "apiKey", "lang", "continueUrl", "tenantId"]) url.searchParams.delete(key);
  return url.toString();
}

function nonEmpty(value: string | null): string | null {
  const trimmed = value?.trim() ?? "";
  return trimmed === "" ? null : trimmed;
}

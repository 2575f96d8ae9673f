// Credentials a request may present to either local database. Locally there are
// two kinds: the unsigned ID tokens of the Auth emulator (alg "none") and "owner",
// which firebase-admin sends when it talks to a local database (server access:
// no security rules apply). Nothing else can be checked offline, so everything
// else is refused.

export interface AuthState {
  admin: boolean;
  uid: string | null;
  claims: Record<string, unknown>;
  /** Seconds since the epoch. */
  expires: number | null;
}

export type AuthResult = { ok: true; auth: AuthState } | { ok: false; status: "invalid_token" | "expired_token"; reason: string };

export const ADMIN_CREDENTIAL = "owner";

function decodePart(part: string): unknown {
  try {
    return JSON.parse(Buffer.from(part, "base64url").toString("utf8"));
  } catch {
    return undefined;
  }
}

function isObject(x: unknown): x is Record<string, unknown> {
  return typeof x === "object" && x !== null && !Array.isArray(x);
}

export function verifyCredential(credential: unknown, projectId: string, nowMs: number): AuthResult {
  if (credential === ADMIN_CREDENTIAL) return { ok: true, auth: { admin: true, uid: null, claims: {}, expires: null } };
  if (typeof credential !== "string") return { ok: false, status: "invalid_token", reason: "The credential must be a string" };
  const parts = credential.split(".");
  const header = parts.length === 3 ? decodePart(parts[0]) : undefined;
  const claims = parts.length === 3 ? decodePart(parts[1]) : undefined;
  if (!isObject(header) || !isObject(claims))
    return { ok: false, status: "invalid_token", reason: 'Not an ID token; expected an Auth emulator ID token or "owner"' };
  if (header.alg !== "none")
    return { ok: false, status: "invalid_token", reason: `Signed tokens (alg ${String(header.alg)}) cannot be checked locally; sign in through the Auth emulator` };
  if (claims.aud !== projectId)
    return { ok: false, status: "invalid_token", reason: `The token is for project "${String(claims.aud)}", not "${projectId}"` };
  const uid = typeof claims.sub === "string" && claims.sub !== "" ? claims.sub : typeof claims.user_id === "string" ? claims.user_id : "";
  if (!uid) return { ok: false, status: "invalid_token", reason: "The token names no user (sub)" };
  const exp = typeof claims.exp === "number" ? claims.exp : null;
  if (exp === null) return { ok: false, status: "invalid_token", reason: "The token has no expiry (exp)" };
  if (exp * 1000 <= nowMs) return { ok: false, status: "expired_token", reason: "Auth token is expired" };
  return { ok: true, auth: { admin: false, uid, claims, expires: exp } };
}

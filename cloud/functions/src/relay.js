// Rules of the sign-in relay: the relay page proves the student's address with Firebase's
// e-mail-link sign-in, then asks for a custom token to be handed to the desktop client
// waiting on `auth_callbacks/{nonce}`. These checks decide whether that hand-over may happen.

import { normaliseEmail, verifiedEmailOf } from "./enrollment.js";

// E-mail-link sign-ins (and password sign-ins, which cannot prove an address without a
// verification e-mail) are reported by the Auth service under this provider id.
export const EMAIL_LINK_PROVIDER = "password";

// The relay only accepts a caller who has just completed the link sign-in, so a token
// lifted from an older browser session cannot be used to complete someone's hand-over.
export const MAX_SIGN_IN_AGE_SECONDS = 10 * 60;

// A nonce is a version-4 UUID in its 36-character form. Anything else is refused before
// it can become part of a database path ("/", "." or "$" would address other nodes).
const NONCE_PATTERN = /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/;

/** A refusal: `code` is the callable error code, `message` the text shown to the student. */
export class RelayRefusal extends Error {
  constructor(code, message) {
    super(message);
    this.code = code;
  }
}

/**
 * Checks a relay request and returns what it may act on: { uid, nonce }.
 * `auth` is the callable's auth context (or undefined), `data` the request data
 * { nonce, email }, where `email` is the address the link was sent to.
 */
export function checkRelayRequest(auth, data, nowSeconds) {
  if (!auth || typeof auth.uid !== "string" || !auth.token) {
    throw new RelayRefusal("unauthenticated", "Open the sign-in link from your e-mail to continue.");
  }
  const nonce = data && typeof data === "object" ? data.nonce : undefined;
  const linkEmail = data && typeof data === "object" ? data.email : undefined;
  if (typeof nonce !== "string" || !NONCE_PATTERN.test(nonce)) {
    throw new RelayRefusal("invalid-argument", "This sign-in link is damaged: its request number is not valid.");
  }
  if (typeof linkEmail !== "string" || linkEmail.trim() === "") {
    throw new RelayRefusal("invalid-argument", "This sign-in link is damaged: it names no e-mail address.");
  }
  const token = auth.token;
  const verifiedEmail = verifiedEmailOf(token);
  if (token.firebase?.sign_in_provider !== EMAIL_LINK_PROVIDER || verifiedEmail === null) {
    throw new RelayRefusal("permission-denied", "Only a sign-in from the e-mailed link can be handed to the app.");
  }
  if (!(typeof token.auth_time === "number" && nowSeconds - token.auth_time <= MAX_SIGN_IN_AGE_SECONDS)) {
    throw new RelayRefusal("permission-denied", "This sign-in is too old to be handed to the app. Open a new link.");
  }
  if (normaliseEmail(linkEmail) !== verifiedEmail) {
    throw new RelayRefusal("permission-denied", "This sign-in link was sent to a different e-mail address.");
  }
  return { uid: auth.uid, nonce };
}

/**
 * The transaction step that completes a hand-over node exactly once: a node that is exactly
 * { status: "pending" } becomes { status: "complete", token }; for anything else (absent,
 * already complete, malformed) the transaction is abandoned and nothing is written.
 * The caller keeps the node's value loaded while the transaction runs, so `current` is the
 * stored value and not an empty placeholder.
 */
export function completePendingCallback(current, customToken) {
  if (!isPendingCallback(current)) return undefined;
  return { status: "complete", token: customToken };
}

/** Whether a stored value is a hand-over node still waiting for its token. */
export function isPendingCallback(value) {
  return (
    value !== null &&
    typeof value === "object" &&
    !Array.isArray(value) &&
    value.status === "pending" &&
    Object.keys(value).length === 1
  );
}

export const NOT_PENDING_MESSAGE =
  "This sign-in request is unknown or was already completed. Request a new link from QLM Student.";

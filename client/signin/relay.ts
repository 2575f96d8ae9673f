// Sign-in through the relay, used inside the desktop host: the client opens a hand-over node in
// the Realtime Database under a fresh nonce, has a sign-in link e-mailed that leads to the course
// site's relay page with that nonce, and waits for the relay page (opened in the student's browser)
// to drop a custom token into the node. The database and Authentication are reached through the
// two small ports below, so the whole protocol runs against fakes in tests.
import { AUTH_CALLBACKS_PATH } from "../../cloud/functions/src/callbacks-path.js";
import { withTimeout } from "../../model/with-timeout";
import type { RelayStatus } from "./auth-store";
import { SIGNIN_EMAIL_STORAGE_KEY } from "./stored-address";

/** The Realtime Database operations the relay needs, by path. */
export interface RelayDatabasePort {
  write(path: string, value: unknown): Promise<void>;
  read(path: string): Promise<unknown>;
  /** Calls `onValue` with the current value and again at every change; returns the unsubscribe. */
  listen(path: string, onValue: (value: unknown) => void): () => void;
  remove(path: string): Promise<void>;
}

/** The Authentication operations the relay needs. */
export interface RelayAuthPort {
  /** E-mails a sign-in link leading to `targetUrl` (opened by the student's browser). */
  sendSignInLink(address: string, targetUrl: string): Promise<void>;
  signInWithCustomToken(token: string): Promise<unknown>;
}

export interface RelaySignInDeps {
  database: RelayDatabasePort;
  auth: RelayAuthPort;
  setRelayStatus(status: RelayStatus | null): void;
  storage: Pick<Storage, "setItem">;
  /** The relay page's address, without query. */
  relayPageUrl: string;
  makeNonce(): string;
  log(message: string, error: unknown): void;
}

export interface RelaySignIn {
  /** Runs one attempt for an already normalised address; resolves once the e-mail was requested. */
  start(address: string): Promise<void>;
  /** Stops the active attempt's listener and poll; the relay status is left as it is. */
  stop(): void;
}

export const RELAY_POLL_INTERVAL_MS = 1000;
export const PENDING_WRITE_TIMEOUT_MS = 15000;
export const SEND_EMAIL_TIMEOUT_MS = 15000;

/** The record the relay page leaves in the node once it has a token. */
export interface CompletedCallback {
  status: "complete";
  token: string;
}

/** Only an object with status "complete" and a non-empty text token counts; everything else is ignored. */
export function isCompletedCallback(value: unknown): value is CompletedCallback {
  if (typeof value !== "object" || value === null) return false;
  const record = value as Record<string, unknown>;
  return record.status === "complete" && typeof record.token === "string" && record.token.length > 0;
}

/** The error of a step that got no answer within `ms`. */
const timedOut = (label: string, ms: number) => () => new Error(`${label} timed out after ${ms / 1000}s`);

/** The e-mailed link's target: the relay page with the nonce and the encoded address. */
export function relayLinkTarget(relayPageUrl: string, nonce: string, address: string): string {
  return `${relayPageUrl}?nonce=${nonce}&email=${encodeURIComponent(address)}`;
}

interface Attempt {
  path: string;
  unsubscribe: (() => void) | null;
  poll: ReturnType<typeof setInterval> | null;
  /** Set while a token from this node is being used, so near-simultaneous deliveries sign in once. */
  handled: boolean;
  stopped: boolean;
}

export function createRelaySignIn(deps: RelaySignInDeps): RelaySignIn {
  const { database, auth } = deps;
  let active: Attempt | null = null;

  const stopAttempt = (attempt: Attempt) => {
    attempt.stopped = true;
    attempt.unsubscribe?.();
    attempt.unsubscribe = null;
    if (attempt.poll !== null) clearInterval(attempt.poll);
    attempt.poll = null;
  };

  const stop = () => {
    if (active) stopAttempt(active);
    active = null;
  };

  const handleDelivery = (attempt: Attempt, value: unknown) => {
    // A read that was already in flight when its attempt stopped must not sign anyone in.
    if (attempt.stopped || attempt.handled) return;
    if (!isCompletedCallback(value)) return;

    attempt.handled = true;
    deps.setRelayStatus("signing-in");
    auth.signInWithCustomToken(value.token).then(
      () => {
        deps.setRelayStatus(null);
        // Signed in: no attempt needs to keep listening, whichever is current.
        stopAttempt(attempt);
        stop();
        database.remove(attempt.path).catch((error: unknown) => deps.log("Relay callback removal failed:", error));
      },
      (error: unknown) => {
        deps.log("Custom token sign-in failed:", error);
        // The listener and the poll keep running: the next delivery of the record tries again.
        attempt.handled = false;
        if (!attempt.stopped) deps.setRelayStatus("error");
      },
    );
  };

  const start = async (address: string) => {
    stop();
    const nonce = deps.makeNonce();
    const attempt: Attempt = {
      path: `${AUTH_CALLBACKS_PATH}/${nonce}`,
      unsubscribe: null,
      poll: null,
      handled: false,
      stopped: false,
    };
    active = attempt;

    await withTimeout(database.write(attempt.path, { status: "pending" }), PENDING_WRITE_TIMEOUT_MS, timedOut("Database write", PENDING_WRITE_TIMEOUT_MS));
    if (attempt.stopped) throw new Error("A newer sign-in request replaced this one.");

    deps.setRelayStatus("waiting");

    attempt.unsubscribe = database.listen(attempt.path, (value) => handleDelivery(attempt, value));

    const readOnce = (failurePrefix: string) =>
      database.read(attempt.path).then(
        (value) => handleDelivery(attempt, value),
        (error: unknown) => deps.log(failurePrefix, error),
      );
    attempt.poll = setInterval(() => void readOnce("Relay callback poll failed:"), RELAY_POLL_INTERVAL_MS);
    void readOnce("Initial relay callback read failed:");

    // A failure here leaves the listener and the poll running: a link that did go out still works.
    await withTimeout(
      auth.sendSignInLink(address, relayLinkTarget(deps.relayPageUrl, nonce, address)),
      SEND_EMAIL_TIMEOUT_MS,
      timedOut("Send email", SEND_EMAIL_TIMEOUT_MS),
    );

    // A newer attempt stores its own address.
    if (active === attempt || active === null) deps.storage.setItem(SIGNIN_EMAIL_STORAGE_KEY, address);
  };

  return { start, stop };
}

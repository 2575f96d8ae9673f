// The auth-state watcher: completes a pending e-mail-link sign-in, then follows every auth change,
// checks the enrollment of each signed-in user and keeps the sign-in state the views read. A check
// the cloud did not answer keeps the student (check-outcome.ts) and is asked again; a student is
// shown signed in only once kept where a crash cannot lose them.
import type { StudentAccess } from "./access";
import type { AuthStore, SignedInUser } from "./auth-store";
import { checkOutcome, type CheckOutcome } from "./check-outcome";
import { SIGNIN_EMAIL_STORAGE_KEY } from "./stored-address";
import { withTimeout } from "../../model/with-timeout";

export const NOT_ENROLLED_MESSAGE =
  "No enrollment found for this email. Please use the email address you purchased with.";
export const SIGN_IN_FAILED_MESSAGE = "Sign-in failed. Please try again.";

export interface WatcherAuthPort<U> {
  isSignInLink(pageUrl: string): boolean;
  completeLinkSignIn(address: string, pageUrl: string): Promise<unknown>;
  /** Calls back once with the restored user or null, then at every sign-in and sign-out. */
  onAuthStateChanged(callback: (user: U | null) => void): () => void;
  signOut(): Promise<void>;
}

/**
 * What the first frame showed before the library was loaded: the stored student's uid (the
 * router), null (the sign-in screen), or undefined when it showed the splash.
 */
export type FirstShown = { uid: string } | null | undefined;

/** How long the access check may take before it counts as unanswered (the callable's own limit is 70 s). */
export const ACCESS_CHECK_DEADLINE_MS = 10_000;
/** How long the lobby may wait for the signed-in student to be kept durably before it is drawn anyway. */
export const KEEP_DEADLINE_MS = 3_000;

export interface AuthWatcherDeps<U extends SignedInUser> {
  auth: WatcherAuthPort<U>;
  /** `fetchStudentAccess`: asks the server for the signed-in caller's access record and stores it
   *  unless a newer auth change began meanwhile. */
  fetchAccess(): Promise<StudentAccess | null>;
  store: Pick<AuthStore<U>, "setCurrentUser" | "setAuthReady" | "setAuthError" | "setStudentAccess" | "setAccessUnanswered">;
  storage: Pick<Storage, "getItem" | "removeItem">;
  pageUrl(): string;
  log(message: string, error: unknown): void;
  /** Absent: the splash shows until the first change has been handled. */
  firstShown?: FirstShown;
  /** True once the page is being left: its loads are cancelled then, and a check they fail is no answer. */
  pageLeaving(): boolean;
  /**
   * The signed-in student, kept where a crash cannot lose them (durable-signin.ts); settles once
   * they are. A student is never shown signed in before this has settled or its deadline passed.
   */
  keepSignIn(): Promise<void>;
  /** The durable copy removed, once the library has signed the student out. */
  forgetSignIn(): Promise<void>;
  /** Calls `run` each time the connection to the cloud is made again; returns a stop. */
  onConnected(run: () => void): () => void;
  /** Waits `ms`, then runs `run`; answers a cancel. */
  later(run: () => void, ms: number): () => void;
  /** The wait before check number `attempt` + 1 after `attempt` checks went unanswered. */
  recheckDelayMs(attempt: number): number;
}

/** Settles as `work` does, or with undefined after `ms`; never rejects. */
function settledWithin(work: Promise<unknown>, ms: number, later: AuthWatcherDeps<SignedInUser>["later"]): Promise<unknown> {
  return new Promise((resolve) => {
    const cancel = later(() => resolve(undefined), ms);
    work.then(
      () => {
        cancel();
        resolve(undefined);
      },
      () => {
        cancel();
        resolve(undefined);
      },
    );
  });
}

export function createAuthWatcher<U extends SignedInUser>(deps: AuthWatcherDeps<U>): () => () => void {
  const { auth, store } = deps;

  const completeEmailLink = () => {
    const pageUrl = deps.pageUrl();
    if (!auth.isSignInLink(pageUrl)) return;
    const address = deps.storage.getItem(SIGNIN_EMAIL_STORAGE_KEY);
    if (!address) return;
    auth.completeLinkSignIn(address, pageUrl).then(
      () => deps.storage.removeItem(SIGNIN_EMAIL_STORAGE_KEY),
      (error: unknown) => deps.log("Email link sign-in failed:", error),
    );
  };

  const signOutQuietly = () => auth.signOut().catch((error: unknown) => deps.log("Sign-out failed:", error));
  const keep = () =>
    settledWithin(
      deps.keepSignIn().catch((error: unknown) => deps.log("Keeping the sign-in failed:", error)),
      KEEP_DEADLINE_MS,
      deps.later,
    );

  // Changes are handled without serialisation: each one takes a number, and a check that finishes
  // after a newer change arrived leaves the state to that newer change.
  let latestChange = 0;
  // A student was signed in on this page (or shown from storage): a later "nobody" is a sign-out.
  let studentSeen = deps.firstShown != null;
  let cancelRecheck = () => {};

  /** Runs the access check for `user` and acts on its outcome; `shown`: the student is on screen already. */
  const check = async (user: U, change: number, shown: boolean, attempt: number) => {
    const isLatest = () => change === latestChange;
    let outcome: CheckOutcome;
    try {
      const access = await withTimeout(deps.fetchAccess(), ACCESS_CHECK_DEADLINE_MS, () => new Error(`Access check timed out after ${ACCESS_CHECK_DEADLINE_MS / 1000}s`));
      outcome = checkOutcome({ access });
    } catch (error) {
      outcome = checkOutcome({ error });
    }
    if (!isLatest()) return;

    if (outcome.kind === "admitted" || outcome.kind === "unanswered") {
      if (outcome.kind === "unanswered") {
        deps.log("Auth state handler error:", outcome.error);
        // Cancelled by the page being left: the next page checks again.
        if (deps.pageLeaving()) return;
      }
      if (!shown) {
        await keep();
        if (!isLatest()) return;
      } else void deps.keepSignIn().catch((error: unknown) => deps.log("Keeping the sign-in failed:", error));
      store.setAccessUnanswered(outcome.kind === "unanswered");
      store.setCurrentUser(user);
      store.setAuthReady(true);
      if (outcome.kind === "unanswered") recheckLater(user, change, attempt);
      return;
    }

    if (outcome.kind === "refused") deps.log("Auth state handler error:", outcome.error);
    if (shown) store.setAuthReady(false);
    store.setAccessUnanswered(false);
    store.setAuthError(outcome.kind === "not-enrolled" ? NOT_ENROLLED_MESSAGE : SIGN_IN_FAILED_MESSAGE);
    await signOutQuietly();
    if (!isLatest()) return;
    store.setCurrentUser(null);
    store.setAuthReady(true);
  };

  /** Asks again when the connection comes back, or after the next wait, whichever is first. */
  const recheckLater = (user: U, change: number, attempt: number) => {
    let done = false;
    const again = () => {
      if (done) return;
      done = true;
      stopHearing();
      cancelTimer();
      void check(user, change, true, attempt + 1);
    };
    const stopHearing = deps.onConnected(again);
    const cancelTimer = deps.later(again, deps.recheckDelayMs(attempt));
    cancelRecheck = () => {
      done = true;
      stopHearing();
      cancelTimer();
    };
  };

  const handleChange = async (user: U | null) => {
    const change = ++latestChange;
    cancelRecheck();
    // The restored state the first frame already shows is confirmed in place, not rebuilt: an
    // address being typed stays, and the lobby fills in rather than passing through the splash.
    const firstShown = change === 1 ? deps.firstShown : undefined;
    const confirming = firstShown !== undefined && (user?.uid ?? null) === (firstShown?.uid ?? null);

    if (!confirming) store.setAuthReady(false);
    store.setAccessUnanswered(false);
    if (!user) {
      if (studentSeen) void deps.forgetSignIn().catch((error: unknown) => deps.log("Forgetting the sign-in failed:", error));
      store.setCurrentUser(null);
      store.setStudentAccess(null);
      store.setAuthReady(true);
      return;
    }
    studentSeen = true;
    store.setAuthError(null);
    await check(user, change, confirming, 1);
  };

  return () => {
    completeEmailLink();
    return auth.onAuthStateChanged((user) => void handleChange(user));
  };
}

// The auth-state watcher: completes a pending e-mail-link sign-in, then follows every auth change,
// checks the enrollment of each signed-in user and keeps the sign-in state the views read.
import type { StudentAccess } from "./access";
import type { AuthStore, SignedInUser } from "./auth-store";
import { SIGNIN_EMAIL_STORAGE_KEY } from "./stored-address";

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

export interface AuthWatcherDeps<U extends SignedInUser> {
  auth: WatcherAuthPort<U>;
  /** `fetchStudentAccess`: asks the server for the signed-in caller's access record and stores it
   *  unless a newer auth change began meanwhile. */
  fetchAccess(): Promise<StudentAccess | null>;
  store: Pick<AuthStore<U>, "setCurrentUser" | "setAuthReady" | "setAuthError" | "setStudentAccess">;
  storage: Pick<Storage, "getItem" | "removeItem">;
  pageUrl(): string;
  log(message: string, error: unknown): void;
  /** Absent: the splash shows until the first change has been handled. */
  firstShown?: FirstShown;
  /** True once the page is being left: its loads are cancelled then, and a check they fail is no answer. */
  pageLeaving(): boolean;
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

  // Changes are handled without serialisation: each one takes a number, and a check that finishes
  // after a newer change arrived leaves the state to that newer change.
  let latestChange = 0;

  const handleChange = async (user: U | null) => {
    const change = ++latestChange;
    const isLatest = () => change === latestChange;
    // The restored state the first frame already shows is confirmed in place, not rebuilt: an
    // address being typed stays, and the lobby fills in rather than passing through the splash.
    const shown = change === 1 ? deps.firstShown : undefined;
    const confirming = shown !== undefined && (user?.uid ?? null) === (shown?.uid ?? null);

    if (!confirming) store.setAuthReady(false);
    if (!user) {
      store.setCurrentUser(null);
      store.setStudentAccess(null);
      store.setAuthReady(true);
      return;
    }

    store.setAuthError(null);
    try {
      const access = await deps.fetchAccess();
      if (!isLatest()) return;
      if (access?.enrolled !== true) {
        if (confirming) store.setAuthReady(false);
        store.setAuthError(NOT_ENROLLED_MESSAGE);
        await signOutQuietly();
        if (!isLatest()) return;
        store.setCurrentUser(null);
        store.setAuthReady(true);
        return;
      }
      store.setCurrentUser(user);
      store.setAuthReady(true);
    } catch (error) {
      deps.log("Auth state handler error:", error);
      // Signing out now would forget a student whom the next page will check again.
      if (!isLatest() || deps.pageLeaving()) return;
      if (confirming) store.setAuthReady(false);
      store.setAuthError(SIGN_IN_FAILED_MESSAGE);
      await signOutQuietly();
      if (!isLatest()) return;
      store.setCurrentUser(null);
      store.setAuthReady(true);
    }
  };

  return () => {
    completeEmailLink();
    return auth.onAuthStateChanged((user) => void handleChange(user));
  };
}

// The client's sign-in state: one instance for the page, read by the root view, the sign-in
// screen and the course views, written by the sign-in flows and the auth-state watcher.
import { createSignal, type Accessor } from "solid-js";
import type { User } from "firebase/auth";
import type { StudentAccess } from "./access";

export type RelayStatus = "waiting" | "signing-in" | "error";

/** The parts of a Firebase user the client reads. */
export type SignedInUser = Pick<User, "uid" | "email">;

export interface AuthStore<U extends SignedInUser = User> {
  /** The signed-in and enrolled student, or null. */
  currentUser: Accessor<U | null>;
  setCurrentUser(user: U | null): void;
  /** The watcher has finished handling the latest auth change. */
  authReady: Accessor<boolean>;
  setAuthReady(ready: boolean): void;
  /** Counts the times `authReady` went false, so the view tree can be rebuilt after each check. */
  authEpoch: Accessor<number>;
  relayStatus: Accessor<RelayStatus | null>;
  setRelayStatus(status: RelayStatus | null): void;
  /** Why the last sign-in ended without admission. */
  authError: Accessor<string | null>;
  setAuthError(message: string | null): void;
  studentAccess: Accessor<StudentAccess | null>;
  setStudentAccess(access: StudentAccess | null): void;
  /** The signed-in student's access check got no answer from the cloud: they are kept, and it is asked again. */
  accessUnanswered: Accessor<boolean>;
  setAccessUnanswered(unanswered: boolean): void;
}

export function createAuthStore<U extends SignedInUser = User>(): AuthStore<U> {
  const [currentUser, setCurrentUser] = createSignal<U | null>(null);
  const [authReady, setReady] = createSignal(false);
  const [authEpoch, setAuthEpoch] = createSignal(0);
  const [relayStatus, setRelayStatus] = createSignal<RelayStatus | null>(null);
  const [authError, setAuthError] = createSignal<string | null>(null);
  const [studentAccess, setStudentAccess] = createSignal<StudentAccess | null>(null);
  const [accessUnanswered, setAccessUnanswered] = createSignal(false);

  return {
    currentUser,
    // Functions are stored as values, not run as updaters.
    setCurrentUser: (user) => setCurrentUser(() => user),
    authReady,
    setAuthReady: (ready) => {
      // Ready goes false before the epoch moves, so the old tree is never rebuilt on its way out.
      setReady(ready);
      if (!ready) setAuthEpoch((epoch) => epoch + 1);
    },
    authEpoch,
    relayStatus,
    setRelayStatus: (status) => setRelayStatus(status),
    authError,
    setAuthError: (message) => setAuthError(message),
    studentAccess,
    setStudentAccess: (access) => setStudentAccess(() => access),
    accessUnanswered,
    setAccessUnanswered: (unanswered) => setAccessUnanswered(unanswered),
  };
}

// Until the sign-in library has loaded, the signed-in student is the one read from storage
// (first-route.ts), which has only these parts.
export const authStore = createAuthStore<SignedInUser>();

export const {
  currentUser,
  authReady,
  authEpoch,
  relayStatus,
  authError,
  setAuthError,
  studentAccess,
  accessUnanswered,
} = authStore;

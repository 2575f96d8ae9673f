// `fetchStudentAccess`: asks the server for the signed-in caller's access record and stores it
// in the sign-in state. A record that arrives after a newer auth change began is returned but
// not stored, so the state of the latest change wins.
import type { StudentAccess } from "./access";
import type { AuthStore, SignedInUser } from "./auth-store";

export interface FetchAccessDeps<U extends SignedInUser> {
  /** Calls the `getStudentAccess` callable with no data and answers the result's data. */
  getStudentAccess(): Promise<StudentAccess | null>;
  store: Pick<AuthStore<U>, "authEpoch" | "setStudentAccess">;
}

export function createFetchStudentAccess<U extends SignedInUser>(
  deps: FetchAccessDeps<U>,
): () => Promise<StudentAccess | null> {
  return async () => {
    const epoch = deps.store.authEpoch();
    const access = await deps.getStudentAccess();
    if (deps.store.authEpoch() === epoch) deps.store.setStudentAccess(access);
    return access;
  };
}

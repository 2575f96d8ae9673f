// What the access check's result means for a signed-in student. Only the cloud's own answer is a
// verdict: "not enrolled", or a refusal of the student's sign-in itself (the account disabled, the
// session revoked or expired, the callable turning the caller away). A check that got no answer
// (no network, the cloud unreachable or failing, a deadline passed) says nothing about the student:
// they stay signed in and are checked again.
import type { StudentAccess } from "./access";

export type CheckOutcome =
  | { kind: "admitted" }
  | { kind: "not-enrolled" }
  | { kind: "refused"; error: unknown }
  | { kind: "unanswered"; error: unknown };

/** Codes of the client libraries (Authentication, Cloud Functions) that are the cloud's no to this sign-in. */
const REFUSALS = new Set([
  "auth/user-disabled",
  "auth/user-token-expired",
  "auth/invalid-user-token",
  "auth/user-not-found",
  "functions/unauthenticated",
  "functions/permission-denied",
]);

const codeOf = (error: unknown): unknown => (typeof error === "object" && error !== null ? (error as { code?: unknown }).code : undefined);

export function checkOutcome(result: { access: StudentAccess | null } | { error: unknown }): CheckOutcome {
  if ("error" in result) {
    const code = codeOf(result.error);
    return typeof code === "string" && REFUSALS.has(code) ? { kind: "refused", error: result.error } : { kind: "unanswered", error: result.error };
  }
  return result.access?.enrolled === true ? { kind: "admitted" } : { kind: "not-enrolled" };
}

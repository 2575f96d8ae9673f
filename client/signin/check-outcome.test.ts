// @vitest-environment node
import { describe, expect, it } from "vitest";
import type { StudentAccess } from "./access";
import { checkOutcome, type CheckOutcome } from "./check-outcome";

const failure = (code: string | undefined, message = "failed") => Object.assign(new Error(message), code === undefined ? {} : { code });

describe("the access check's outcome", () => {
  it.each<[string, { access: StudentAccess | null } | { error: unknown }, CheckOutcome["kind"]]>([
    ["enrolled", { access: { enrolled: true, courseIds: ["c1"] } }, "admitted"],
    ["enrolled false", { access: { enrolled: false, fullAccess: true } }, "not-enrolled"],
    ["no record", { access: null }, "not-enrolled"],
    ["enrolled as a text", { access: { enrolled: "true" } as unknown as StudentAccess }, "not-enrolled"],
    // The cloud's own answers about this sign-in: signed out.
    ["the account disabled", { error: failure("auth/user-disabled") }, "refused"],
    ["the session revoked", { error: failure("auth/user-token-expired") }, "refused"],
    ["a token the service does not accept", { error: failure("auth/invalid-user-token") }, "refused"],
    ["the account deleted", { error: failure("auth/user-not-found") }, "refused"],
    ["the callable turning the caller away", { error: failure("functions/unauthenticated") }, "refused"],
    ["the callable refusing the caller", { error: failure("functions/permission-denied") }, "refused"],
    // No answer: the student stays.
    ["no network for the callable", { error: failure("functions/internal", "internal") }, "unanswered"],
    ["the service unavailable", { error: failure("functions/unavailable") }, "unanswered"],
    ["the callable's own deadline", { error: failure("functions/deadline-exceeded") }, "unanswered"],
    ["no network for the token refresh", { error: failure("auth/network-request-failed") }, "unanswered"],
    ["our own deadline", { error: new Error("Access check timed out after 10s") }, "unanswered"],
    ["a module that failed to load", { error: new TypeError("Importing a module script failed.") }, "unanswered"],
    ["something thrown that is not an error", { error: "offline" }, "unanswered"],
    ["a code that is not text", { error: { code: 403 } }, "unanswered"],
  ])("%s", (_case, result, kind) => {
    expect(checkOutcome(result).kind).toBe(kind);
  });
});

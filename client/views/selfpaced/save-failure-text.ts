// The one line the self-paced player shows when a progress write did not reach the cloud: why, in
// the student's words, from the code the cloud's client library gives its failures.

// Short enough that the whole line fits the centre column beside its button.
const REASONS: Record<string, string> = {
  "permission-denied": "the cloud refused it",
  unauthenticated: "please sign in again",
  "not-found": "your record is missing",
  unavailable: "can't reach the cloud",
  "deadline-exceeded": "can't reach the cloud",
  // The library's code when the request got no answer at all.
  unknown: "can't reach the cloud",
};

const FALLBACK = "the write failed";

/** What the line says while a write has had no answer, or failed for want of one: it goes again by itself. */
export const SAVE_PENDING_TEXT = "Progress not saved yet — will try again.";

/** Codes of failures that say nothing against the write itself: the cloud could not be reached. */
const UNREACHED = new Set(["unavailable", "deadline-exceeded", "unknown"]);

/** Whether a failed write is worth sending again by itself once the connection is back. */
export function saveRetriesByItself(error: unknown): boolean {
  const code = typeof error === "object" && error !== null ? (error as { code?: unknown }).code : undefined;
  return typeof code === "string" && UNREACHED.has(code);
}

/** "Progress not saved: " and the reason, for any thrown value. */
export function saveFailureText(error: unknown): string {
  const code = typeof error === "object" && error !== null ? (error as { code?: unknown }).code : undefined;
  const reason = typeof code === "string" ? REASONS[code] : undefined;
  return `Progress not saved: ${reason ?? FALLBACK}.`;
}

/** The failure's own text, for the line's tooltip and the console. */
export function saveFailureDetail(error: unknown): string {
  if (error instanceof Error && error.message) return error.message;
  if (typeof error === "string" && error) return error;
  return String(error);
}

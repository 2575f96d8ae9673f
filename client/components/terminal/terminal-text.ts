// The lines the terminal panel writes into the widget itself, and its failure-text function.

const CRLF = "\r\n";
const YELLOW = "\x1b[33m";
const RED = "\x1b[31m";
const RESET = "\x1b[0m";

export const OUTSIDE_HOST_NOTICE = `${CRLF}${YELLOW}Terminal is only available in the desktop app.${RESET}${CRLF}`;

/** The line shown once the shell has ended; `statusMessage` is the native side's reason. */
export function sessionClosedLine(statusMessage: unknown): string {
  const reason = typeof statusMessage === "string" && statusMessage !== "" ? statusMessage : "session ended";
  return `${CRLF}${YELLOW}Terminal session closed: ${reason}.${RESET}${CRLF}`;
}

/** The two red lines shown when no session could be opened. */
export function failedStartLines(failure: unknown): string {
  return `${CRLF}${RED}Failed to start terminal session.${RESET}${CRLF}${RED}${describeError(failure)}${RESET}${CRLF}`;
}

/**
 * A failure as text: an error's message, a string unchanged (the bridge rejects with the native
 * side's own text), anything else as JSON, and failing that as its plain string form.
 */
export function describeError(failure: unknown): string {
  if (failure instanceof Error && failure.message) return failure.message;
  if (typeof failure === "string") return failure;
  try {
    const json = JSON.stringify(failure);
    if (typeof json === "string") return json;
  } catch {
    // a cycle or a BigInt: fall through to the plain form
  }
  return String(failure);
}

/** The short hint shown when the keyboard brings the focus into the terminal. */
export const LEAVE_TERMINAL_HINT = "Tab stays in the shell · F6 or Ctrl+Tab leaves the terminal";

/** The terminal's accessible description, and the title bar's tooltip. */
export const LEAVE_TERMINAL_DESCRIPTION =
  "A shell on your computer. Tab and Shift+Tab stay in the shell; press F6 or Ctrl+Tab to move to the next part of the window, Shift+F6 or Ctrl+Shift+Tab to go back.";

// The console's two kinds of refusal. Both are raised before anything is written, and the command
// line shows their message alone, without a stack.

/** A bad command line; the message says what is wrong and how it should read. */
export class UsageError extends Error {}

/** A command that cannot apply to the course as it stands (unknown lesson, class not live, …). */
export class InstructorError extends Error {}

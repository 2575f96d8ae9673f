// The assistant chat's rules, apart from any I/O: what the assistant is told about the lesson,
// which messages make up the conversation, who an escalated question is filed under, and how the
// input box grows.
import type { Lesson } from "../../../model/records";

export type ChatRole = "user" | "assistant" | "escalated";

export interface ChatMessage {
  role: ChatRole;
  text: string;
}

/** One turn of the conversation as `ask_ta` takes it. */
export interface HistoryEntry {
  role: string;
  content: string;
}

export const APOLOGY = "Sorry, I had trouble answering that. Try again or escalate to the instructor.";
export const ESCALATED_NOTICE = "Question sent to instructor. They'll address it during the session.";

/** Course, then lesson and its description when there is a lesson; absent texts are empty. */
export function lessonContext(courseTitle: string | undefined, lesson: Pick<Lesson, "title" | "description"> | null | undefined): string {
  const course = `Course: ${courseTitle ?? ""}`;
  if (!lesson) return course;
  return `${course}\nLesson: ${lesson.title ?? ""}\nDescription: ${lesson.description ?? ""}`;
}

/** The context with the shell's working directory as one more line, when it is known. */
export function withWorkingDirectory(context: string, cwd: string | undefined): string {
  return cwd === undefined ? context : `${context}\nStudent's current working directory: ${cwd}`;
}

/** Every message but the escalation notices, in order; an earlier apology counts as an answer. */
export function conversationHistory(messages: readonly ChatMessage[]): HistoryEntry[] {
  return messages.filter((m) => m.role !== "escalated").map((m) => ({ role: m.role, content: m.text }));
}

/** The text of the latest question, or undefined before the first one. */
export function lastQuestion(messages: readonly ChatMessage[]): string | undefined {
  for (let i = messages.length - 1; i >= 0; i--) if (messages[i]!.role === "user") return messages[i]!.text;
  return undefined;
}

/** The host's lesson id, else the context lesson's id, else "unknown". */
export function escalationLessonId(hostLessonId: string | null | undefined, lesson: Pick<Lesson, "id"> | null | undefined): string {
  return hostLessonId || lesson?.id || "unknown";
}

/** Who a question is filed under: the signed-in user's uid and e-mail address, or stand-ins. */
export function escalationAuthor(user: { uid: string; email: string | null } | null | undefined): { uid: string; displayName: string } {
  return { uid: user?.uid || "anon", displayName: user?.email || "Student" };
}

/** The input box is one line tall and grows with its text up to this height, then scrolls. */
export const INPUT_MAX_HEIGHT_PX = 80;

export function inputBoxSize(contentHeight: number): { height: number; scrolls: boolean } {
  return { height: Math.min(contentHeight, INPUT_MAX_HEIGHT_PX), scrolls: contentHeight > INPUT_MAX_HEIGHT_PX };
}

/** Enter alone sends; Shift+Enter types a line break, and an Enter that ends an input method's composition does neither. */
export function isSendKey(event: Pick<KeyboardEvent, "key" | "shiftKey" | "isComposing">): boolean {
  return event.key === "Enter" && !event.shiftKey && !event.isComposing;
}

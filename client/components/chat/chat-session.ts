// The assistant chat's state and its two actions, over the doors it goes through: the command
// bridge (`get_pty_cwd`, `ask_ta`), the question writer and the signed-in user. The component
// shows this state; it lives as long as the component.
import { batch, createSignal, type Accessor } from "solid-js";
import type { Lesson } from "../../../model/records";
import {
  APOLOGY,
  conversationHistory,
  ESCALATED_NOTICE,
  escalationAuthor,
  escalationLessonId,
  lastQuestion,
  lessonContext,
  withWorkingDirectory,
  type ChatMessage,
} from "./chat-text";

export interface ChatDoors {
  /** The command bridge's call: resolves with the command's value, rejects with its error. */
  invoke(command: string, args: Record<string, unknown>): Promise<unknown>;
  postQuestion(courseId: string, lessonId: string, uid: string, displayName: string, text: string): Promise<void>;
  currentUser: Accessor<{ uid: string; email: string | null } | null>;
}

/** What the host view tells the chat, read at the moment it is needed. */
export interface ChatSubject {
  courseId(): string;
  courseTitle(): string | undefined;
  activeLesson(): Lesson | null | undefined;
  ptyId(): number | null | undefined;
  /** The lesson id to file an escalated question under; the context lesson's when absent. */
  lessonId(): string | null | undefined;
}

export interface ChatSession {
  open: Accessor<boolean>;
  setOpen(open: boolean): void;
  messages: Accessor<readonly ChatMessage[]>;
  input: Accessor<string>;
  setInput(text: string): void;
  busy: Accessor<boolean>;
  /** The trimmed input is not empty and no question is being answered. */
  canSend: Accessor<boolean>;
  /** Sends the input as a question; resolves once the answer or the apology is shown. */
  ask(): Promise<void>;
  /**
   * Files the latest question for the instructor and shows the notice once it is written. A
   * refused write rejects and shows nothing.
   */
  escalate(): Promise<void>;
}

export function createChatSession(doors: ChatDoors, subject: ChatSubject): ChatSession {
  const [open, setOpen] = createSignal(false);
  const [messages, setMessages] = createSignal<readonly ChatMessage[]>([]);
  const [input, setInput] = createSignal("");
  const [busy, setBusy] = createSignal(false);

  const append = (message: ChatMessage) => setMessages((list) => [...list, message]);

  /** The shell's working directory, or undefined when there is no terminal or it cannot tell. */
  async function workingDirectory(): Promise<string | undefined> {
    const id = subject.ptyId();
    if (id === null || id === undefined) return undefined;
    try {
      const cwd = await doors.invoke("get_pty_cwd", { id });
      return typeof cwd === "string" ? cwd : undefined;
    } catch {
      return undefined;
    }
  }

  async function ask(): Promise<void> {
    const question = input().trim();
    if (question === "" || busy()) return;
    batch(() => {
      setInput("");
      append({ role: "user", text: question });
      setBusy(true);
    });
    try {
      const context = withWorkingDirectory(lessonContext(subject.courseTitle(), subject.activeLesson()), await workingDirectory());
      const answer = await doors.invoke("ask_ta", { context, history: conversationHistory(messages()), question });
      append({ role: "assistant", text: typeof answer === "string" ? answer : APOLOGY });
    } catch {
      // Whatever went wrong (no key, the service refused, no bridge), the student sees the apology.
      append({ role: "assistant", text: APOLOGY });
    } finally {
      setBusy(false);
    }
  }

  async function escalate(): Promise<void> {
    const text = lastQuestion(messages());
    if (text === undefined) return;
    const lessonId = escalationLessonId(subject.lessonId(), subject.activeLesson());
    const { uid, displayName } = escalationAuthor(doors.currentUser());
    await doors.postQuestion(subject.courseId(), lessonId, uid, displayName, text);
    append({ role: "escalated", text: ESCALATED_NOTICE });
  }

  return {
    open,
    setOpen: (value) => setOpen(value),
    messages,
    input,
    setInput: (text) => setInput(text),
    busy,
    canSend: () => !busy() && input().trim() !== "",
    ask,
    escalate,
  };
}

import { describe, expect, it } from "vitest";
import { createSignal } from "solid-js";
import { deferred } from "../../testing/deferred";
import type { Lesson } from "../../../model/records";
import { createChatSession, type ChatSubject } from "./chat-session";
import { APOLOGY, ESCALATED_NOTICE } from "./chat-text";

type Handler = (args: Record<string, unknown>) => Promise<unknown>;

/** A bridge that answers each command with the test's handler and records every call. */
function fakeBridge(handlers: Record<string, Handler>) {
  const calls: { command: string; args: Record<string, unknown> }[] = [];
  return {
    calls,
    invoke(command: string, args: Record<string, unknown>) {
      calls.push({ command, args });
      const handler = handlers[command];
      return handler ? handler(args) : Promise.reject(`unknown command ${command}`);
    },
  };
}

const lesson: Lesson = { id: "py-loops", title: "Loops", description: "for and while", steps: [] };

function setUp(handlers: Record<string, Handler>, subject: Partial<ChatSubject> = {}) {
  const bridge = fakeBridge(handlers);
  const questions: string[][] = [];
  const [user] = createSignal<{ uid: string; email: string | null } | null>({ uid: "u1", email: "ann@example.com" });
  const chat = createChatSession(
    {
      invoke: bridge.invoke,
      postQuestion: async (...args) => {
        questions.push(args);
      },
      currentUser: user,
    },
    {
      courseId: () => "python-live",
      courseTitle: () => "Python",
      activeLesson: () => lesson,
      ptyId: () => 7,
      lessonId: () => undefined,
      ...subject,
    },
  );
  const askTaCalls = () => bridge.calls.filter((c) => c.command === "ask_ta").map((c) => c.args);
  return { chat, bridge, questions, askTaCalls };
}

const answering = (answer: string | ((args: Record<string, unknown>) => string)): Handler => async (args) =>
  typeof answer === "string" ? answer : answer(args);

describe("asking", () => {
  it("sends the trimmed question with the context and the conversation, then shows the answer", async () => {
    const { chat, askTaCalls } = setUp({ get_pty_cwd: answering("/home/ann/web"), ask_ta: answering("Use a for loop.") });
    chat.setInput("  How do I repeat?\n ");
    const asking = chat.ask();
    expect(chat.input()).toBe("");
    expect(chat.busy()).toBe(true);
    expect(chat.messages()).toEqual([{ role: "user", text: "How do I repeat?" }]);
    await asking;

    expect(askTaCalls()).toEqual([
      {
        context: "Course: Python\nLesson: Loops\nDescription: for and while\nStudent's current working directory: /home/ann/web",
        history: [{ role: "user", content: "How do I repeat?" }],
        question: "How do I repeat?",
      },
    ]);
    expect(chat.messages().at(-1)).toEqual({ role: "assistant", text: "Use a for loop." });
    expect(chat.busy()).toBe(false);
  });

  it("keeps question, answer, question in the history, without the escalation notice between", async () => {
    let n = 0;
    const { chat, askTaCalls, questions } = setUp({ get_pty_cwd: answering("/"), ask_ta: answering(() => `answer ${++n}`) });
    chat.setInput("first");
    await chat.ask();
    await chat.escalate();
    chat.setInput("second");
    await chat.ask();

    expect(askTaCalls()[1]!.history).toEqual([
      { role: "user", content: "first" },
      { role: "assistant", content: "answer 1" },
      { role: "user", content: "second" },
    ]);
    expect(chat.messages().map((m) => m.role)).toEqual(["user", "assistant", "escalated", "user", "assistant"]);
    expect(questions).toEqual([["python-live", "py-loops", "u1", "ann@example.com", "first"]]);
  });

  it.each([
    { name: "no terminal", ptyId: undefined, cwd: answering("/never"), context: "Course: Python\nLesson: Loops\nDescription: for and while" },
    { name: "a failed get_pty_cwd", ptyId: 3, cwd: () => Promise.reject("PTY session 3 not found"), context: "Course: Python\nLesson: Loops\nDescription: for and while" },
    { name: "a cwd that is not a text", ptyId: 3, cwd: answering(42 as unknown as string), context: "Course: Python\nLesson: Loops\nDescription: for and while" },
  ])("asks without the working directory after $name", async ({ ptyId, cwd, context }) => {
    const { chat, askTaCalls, bridge } = setUp({ get_pty_cwd: cwd, ask_ta: answering("ok") }, { ptyId: () => ptyId });
    chat.setInput("q");
    await chat.ask();
    expect(askTaCalls()[0]!.context).toBe(context);
    expect(bridge.calls.some((c) => c.command === "get_pty_cwd")).toBe(ptyId !== undefined);
    if (ptyId !== undefined) expect(bridge.calls[0]).toEqual({ command: "get_pty_cwd", args: { id: ptyId } });
  });

  it("tells the course alone without a lesson", async () => {
    const { chat, askTaCalls } = setUp({ ask_ta: answering("ok") }, { activeLesson: () => null, ptyId: () => null });
    chat.setInput("q");
    await chat.ask();
    expect(askTaCalls()[0]!.context).toBe("Course: Python");
  });

  it.each([
    { name: "the command fails", askTa: () => Promise.reject("API error: overloaded") },
    { name: "the answer is not a text", askTa: answering(null as unknown as string) },
  ])("shows the apology when $name, and the apology counts as an answer afterwards", async ({ askTa }) => {
    const { chat, askTaCalls } = setUp({ get_pty_cwd: answering("/"), ask_ta: askTa });
    chat.setInput("q1");
    await chat.ask();
    expect(chat.messages()).toEqual([
      { role: "user", text: "q1" },
      { role: "assistant", text: APOLOGY },
    ]);
    expect(chat.busy()).toBe(false);
    chat.setInput("q2");
    await chat.ask();
    expect(askTaCalls()[1]!.history).toEqual([
      { role: "user", content: "q1" },
      { role: "assistant", content: APOLOGY },
      { role: "user", content: "q2" },
    ]);
  });

  it("does nothing for blank input or while busy", async () => {
    const pending = deferred<unknown>();
    const { chat, askTaCalls } = setUp({ get_pty_cwd: answering("/"), ask_ta: () => pending.promise });
    for (const blank of ["", "   ", "\n\t "]) {
      chat.setInput(blank);
      expect(chat.canSend()).toBe(false);
      await chat.ask();
    }
    expect(chat.messages()).toEqual([]);
    expect(askTaCalls()).toEqual([]);

    chat.setInput("first");
    const first = chat.ask();
    chat.setInput("second");
    expect(chat.canSend()).toBe(false);
    await chat.ask();
    expect(chat.input()).toBe("second");
    pending.resolve("answer");
    await first;
    expect(chat.messages().map((m) => m.text)).toEqual(["first", "answer"]);
    expect(chat.canSend()).toBe(true);
  });
});

describe("escalating", () => {
  it("files the latest question, not the answer after it, each time it is pressed", async () => {
    const { chat, questions } = setUp({ get_pty_cwd: answering("/"), ask_ta: answering("an answer") }, { lessonId: () => "live-lesson" });
    chat.setInput("why?");
    await chat.ask();
    await chat.escalate();
    await chat.escalate();
    expect(questions).toEqual([
      ["python-live", "live-lesson", "u1", "ann@example.com", "why?"],
      ["python-live", "live-lesson", "u1", "ann@example.com", "why?"],
    ]);
    expect(chat.messages().filter((m) => m.role === "escalated")).toEqual([
      { role: "escalated", text: ESCALATED_NOTICE },
      { role: "escalated", text: ESCALATED_NOTICE },
    ]);
  });

  it("does nothing before the first question", async () => {
    const { chat, questions } = setUp({});
    await chat.escalate();
    expect(questions).toEqual([]);
    expect(chat.messages()).toEqual([]);
  });

  it("works while a question is being answered; the late answer lands after the notice", async () => {
    const pending = deferred<unknown>();
    const { chat } = setUp({ get_pty_cwd: answering("/"), ask_ta: () => pending.promise });
    chat.setInput("q");
    const asking = chat.ask();
    await chat.escalate();
    pending.resolve("late answer");
    await asking;
    expect(chat.messages().map((m) => m.role)).toEqual(["user", "escalated", "assistant"]);
  });

  it("shows no notice when the write is refused, and lets the failure through", async () => {
    const bridge = fakeBridge({ get_pty_cwd: answering("/"), ask_ta: answering("a") });
    const [user] = createSignal(null);
    const chat = createChatSession(
      { invoke: bridge.invoke, postQuestion: () => Promise.reject(new Error("PERMISSION_DENIED")), currentUser: user },
      { courseId: () => "c", courseTitle: () => undefined, activeLesson: () => null, ptyId: () => null, lessonId: () => undefined },
    );
    chat.setInput("q");
    await chat.ask();
    await expect(chat.escalate()).rejects.toThrow("PERMISSION_DENIED");
    expect(chat.messages().map((m) => m.role)).toEqual(["user", "assistant"]);
  });
});

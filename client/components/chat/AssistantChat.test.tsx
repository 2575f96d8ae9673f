// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { cleanup, fireEvent, render, screen, waitFor } from "@solidjs/testing-library";
import { createSignal } from "solid-js";
import { deferred, type Deferred } from "../../testing/deferred";
import type { Lesson } from "../../../model/records";
import { ChatDock, ChatLauncher, createAssistantChat } from "./AssistantChat";
import { CHAT_WIDTH_KEY } from "./chat-width";
import { chatWidth } from "./chat-width-store";

// A faked bridge and question writer: the test answers `ask_ta` when it likes and sees every call.
const fake = vi.hoisted(() => ({
  calls: [] as { command: string; args: Record<string, unknown> }[],
  answer: null as null | { promise: Promise<unknown> },
  questions: [] as unknown[][],
}));

vi.mock("../../host/bridge", () => ({
  invoke: async (command: string, args: Record<string, unknown>) => {
    fake.calls.push({ command, args });
    if (command === "get_pty_cwd") return "/home/ann/project";
    if (command === "ask_ta") return fake.answer!.promise;
    throw `unexpected command ${command}`;
  },
}));
vi.mock("../../data/questions", () => ({
  postQuestion: async (...args: unknown[]) => {
    fake.questions.push(args);
  },
}));

const lesson: Lesson = { id: "py-loops", title: "Loops", description: "for and while", steps: [] };
const student = { uid: "u1", email: "ann@example.com" };
let answer: Deferred<unknown>;

beforeEach(() => {
  fake.calls = [];
  fake.questions = [];
  answer = deferred();
  fake.answer = answer;
});

afterEach(cleanup);

const flush = () => new Promise((resolve) => setTimeout(resolve, 0));
const box = () => screen.getByPlaceholderText("Ask a question…") as HTMLTextAreaElement;
const sendButton = () => screen.getByRole("button", { name: "Send" }) as HTMLButtonElement;
const type = (text: string) => {
  box().value = text;
  fireEvent.input(box());
};
const enter = (shiftKey = false) => fireEvent.keyDown(box(), { key: "Enter", shiftKey });

interface HarnessProps {
  lessonId?: string;
  hideEscalate?: boolean;
  /** The place the chat shares with the terminal; null: not measured. */
  room?: number | null;
}

/** The launcher and the dock as a view places them. */
function Harness(props: HarnessProps) {
  const chat = createAssistantChat({
    courseId: () => "python-live",
    student: () => student,
    courseTitle: () => "Python",
    activeLesson: () => lesson,
    ptyId: () => 4,
    lessonId: () => props.lessonId,
  });
  return (
    <>
      <ChatLauncher chat={chat} />
      <ChatDock chat={chat} room={props.room ?? null} hideEscalate={props.hideEscalate} />
    </>
  );
}

function openChat(props: HarnessProps = {}) {
  const result = render(() => <Harness {...props} />);
  fireEvent.click(screen.getByRole("button", { name: "TA Assistant" }));
  return result;
}

describe("assistant chat", () => {
  it("opens from the launcher with the greeting, and keeps its state when closed and reopened", async () => {
    openChat();
    expect(screen.getByText("TA Assistant")).toBeTruthy();
    expect(screen.getByText("Ask about the lesson")).toBeTruthy();
    expect(screen.getByText("Hi! I'm your TA.")).toBeTruthy();
    expect(screen.getByText("Ask me anything about the current lesson.")).toBeTruthy();
    expect(sendButton().disabled).toBe(true);

    type("first question");
    enter();
    answer.resolve("An answer.");
    await screen.findByText("An answer.");
    type("half-typed");

    fireEvent.click(screen.getByRole("button", { name: "Close" }));
    expect(screen.queryByText("An answer.")).toBe(null);
    fireEvent.click(screen.getByRole("button", { name: "TA Assistant" }));
    expect(screen.getByText("first question")).toBeTruthy();
    expect(screen.getByText("An answer.")).toBeTruthy();
    expect(box().value).toBe("half-typed");
  });

  it("sends the trimmed question on Enter, shows Thinking… until the answer, then the answer as sanitised Markdown", async () => {
    openChat();
    type("  What is a loop?  ");
    expect(sendButton().disabled).toBe(false);
    enter();
    expect(box().value).toBe("");
    const question = screen.getByText("What is a loop?");
    expect(question.dataset.role).toBe("user");
    expect(screen.getByText("Thinking…")).toBeTruthy();
    expect(sendButton().disabled).toBe(true);

    answer.resolve(
      'First paragraph.\n\nSecond **paragraph**.\n\n```py\nprint("hi")  # greet\n```\n\n<img src="x" onerror="window.__answerXss = 1">',
    );
    const first = await screen.findByText("First paragraph.");
    const reply = first.closest<HTMLElement>("[data-role]")!;
    expect(reply.dataset.role).toBe("assistant");
    expect(first.tagName).toBe("P");
    expect(reply.querySelector("strong")?.textContent).toBe("paragraph");
    // The fenced block is coloured by the lesson highlighter and carries a copy button.
    const code = reply.querySelector("pre > code")!;
    expect([...code.querySelectorAll(".token")].map((t) => [t.classList[1], t.textContent])).toEqual([
      ["keyword", "print"],
      ["string", '"hi"'],
      ["comment", "# greet"],
    ]);
    expect(reply.querySelector("img")?.hasAttribute("onerror")).toBe(false);
    expect((window as { __answerXss?: number }).__answerXss).toBe(undefined);
    const writeText = vi.fn(() => Promise.resolve());
    Object.defineProperty(navigator, "clipboard", { value: { writeText }, configurable: true });
    fireEvent.click(screen.getByRole("button", { name: "Copy code" }));
    expect(writeText).toHaveBeenCalledWith('print("hi")  # greet');
    await waitFor(() => expect(screen.getByRole("button", { name: "Copy code" }).textContent).toBe("Copied"));
    expect(screen.queryByText("Thinking…")).toBe(null);

    const askTa = fake.calls.find((c) => c.command === "ask_ta")!;
    expect(askTa.args).toEqual({
      context: "Course: Python\nLesson: Loops\nDescription: for and while\nStudent's current working directory: /home/ann/project",
      history: [{ role: "user", content: "What is a loop?" }],
      question: "What is a loop?",
    });
    expect(fake.calls[0]).toEqual({ command: "get_pty_cwd", args: { id: 4 } });
  });

  it("does nothing on Enter in a blank box, and Shift+Enter does not send", async () => {
    openChat();
    type("   ");
    enter();
    type("line one");
    enter(true);
    await flush();
    expect(fake.calls).toEqual([]);
    expect(screen.getByText("Hi! I'm your TA.")).toBeTruthy();
  });

  it("shows the apology when the assistant fails", async () => {
    openChat();
    type("q");
    enter();
    answer.reject("ANTHROPIC_API_KEY not set");
    expect(await screen.findByText("Sorry, I had trouble answering that. Try again or escalate to the instructor.")).toBeTruthy();
    expect(screen.queryByText(/ANTHROPIC_API_KEY/)).toBe(null);
  });

  it("escalates the last question under the host's lesson id and shows the notice", async () => {
    openChat({ lessonId: "live-lesson" });
    expect(screen.queryByRole("button", { name: "Escalate to instructor" })).toBe(null);
    type("why?");
    enter();
    // Offered as soon as there is a question, and while it is being answered.
    fireEvent.click(screen.getByRole("button", { name: "Escalate to instructor" }));
    expect(await screen.findByText("Question sent to instructor. They'll address it during the session.")).toBeTruthy();
    answer.resolve("Because.");
    await screen.findByText("Because.");
    fireEvent.click(screen.getByRole("button", { name: "Escalate to instructor" }));
    await flush();
    expect(fake.questions).toEqual([
      ["python-live", "live-lesson", "u1", "ann@example.com", "why?"],
      ["python-live", "live-lesson", "u1", "ann@example.com", "why?"],
    ]);
    const notice = screen.getAllByText("Question sent to instructor. They'll address it during the session.")[0]!;
    expect(notice.dataset.role).toBe("escalated");
  });

  it("never offers escalation when told to hide it", async () => {
    openChat({ hideEscalate: true });
    type("q");
    enter();
    answer.resolve("a");
    await screen.findByText("a");
    expect(screen.queryByRole("button", { name: "Escalate to instructor" })).toBe(null);
  });

  it("docks at the chosen width beside the shared column, with a handle that resizes by keys and keeps the width", async () => {
    chatWidth.choose(340);
    const [room, setRoom] = createSignal<number | null>(760);
    render(() => <Harness room={room()} />);
    const launcher = screen.getByRole("button", { name: "TA Assistant" });
    expect(launcher.getAttribute("aria-expanded")).toBe("false");
    fireEvent.click(launcher);
    expect(launcher.getAttribute("aria-expanded")).toBe("true");
    // Opened from its launcher, the chat takes the focus into its question box.
    await waitFor(() => expect(document.activeElement).toBe(box()));
    const dock = screen.getByRole("complementary", { name: "TA Assistant" });
    expect(launcher.getAttribute("aria-controls")).toBe(dock.id);
    expect(dock.style.width).toBe("340px");
    expect(dock.hasAttribute("data-over")).toBe(false);

    const handle = screen.getByRole("separator", { name: "Resize TA Assistant" });
    expect([handle.tabIndex, handle.getAttribute("aria-valuemin"), handle.getAttribute("aria-valuemax"), handle.getAttribute("aria-valuenow")]).toEqual([0, "300", "460", "340"]);
    fireEvent.keyDown(handle, { key: "ArrowLeft" });
    expect(dock.style.width).toBe("356px");
    fireEvent.keyDown(handle, { key: "End" });
    expect(dock.style.width).toBe("460px");
    expect(localStorage.getItem(CHAT_WIDTH_KEY)).toBe("460");

    // Too little room for both: over the whole place, with no handle.
    setRoom(320);
    expect(dock.style.width).toBe("320px");
    expect(dock.hasAttribute("data-over")).toBe(true);
    expect(screen.queryByRole("separator")).toBe(null);
    // A wider window gives the chosen width back.
    setRoom(1200);
    expect(dock.style.width).toBe("460px");

    fireEvent.click(screen.getByRole("button", { name: "Close" }));
    expect(screen.queryByRole("complementary")).toBe(null);
    expect(document.activeElement).toBe(launcher);
  });

  it("leaves the text box alone while the student types", () => {
    openChat();
    const writes = vi.fn();
    const field = box();
    const proto = Object.getPrototypeOf(field) as HTMLTextAreaElement;
    const descriptor = Object.getOwnPropertyDescriptor(proto, "value")!;
    Object.defineProperty(field, "value", {
      configurable: true,
      get: () => descriptor.get!.call(field),
      set: (v: string) => {
        writes(v);
        descriptor.set!.call(field, v);
      },
    });
    for (const text of ["h", "he", "hel", "hel ", "hel  "]) {
      descriptor.set!.call(field, text);
      fireEvent.input(field);
    }
    expect(writes).not.toHaveBeenCalled();
    expect(sendButton().disabled).toBe(false);
    enter();
    expect(writes).toHaveBeenCalledWith("");
  });
});

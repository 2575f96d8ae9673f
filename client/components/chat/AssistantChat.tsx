// The floating teaching-assistant chat of the two course views: a launcher at the bottom right
// that opens a panel with the conversation, "Escalate to instructor" and the question box.
import { createEffect, createSignal, For, Match, on, onMount, Show, Switch, type JSX } from "solid-js";
import { postQuestion } from "../../data/questions";
import type { Lesson } from "../../../model/records";
import { invoke } from "../../host/bridge";
import { announce } from "../announcer";
import { Icon } from "../Icon";
import { AssistantAnswer } from "./AssistantAnswer";
import { createChatSession, type ChatSession } from "./chat-session";
import { inputBoxSize, isSendKey, type ChatMessage } from "./chat-text";

export interface AssistantChatProps {
  courseId: string;
  /** The signed-in student, whom an escalated question is filed as. */
  student: { uid: string; email: string | null } | null;
  /** Empty while the course has not loaded or has no title. */
  courseTitle?: string;
  /** The lesson the assistant is told about. */
  activeLesson?: Lesson | null;
  /** The view's terminal session, for the shell's working directory. */
  ptyId?: number | null;
  hideEscalate?: boolean;
  /** The lesson id an escalated question is filed under; the context lesson's when absent. */
  lessonId?: string | null;
  /** Distance from the right edge in px (20 when not given); changes slide over 180 ms. */
  rightOffset?: number;
}

const ON_TEAL = "#0a0a0f";

export function AssistantChat(props: AssistantChatProps): JSX.Element {
  const chat = createChatSession(
    { invoke, postQuestion, currentUser: () => props.student },
    {
      courseId: () => props.courseId,
      courseTitle: () => props.courseTitle,
      activeLesson: () => props.activeLesson,
      ptyId: () => props.ptyId,
      lessonId: () => props.lessonId,
    },
  );

  // Answers arrive while the focus is in the question box: read them out. The student's own
  // question is not repeated back.
  createEffect(
    on(chat.messages, (messages, before) => {
      const added = messages.slice(before?.length ?? messages.length);
      const said = added.filter((message) => message.role !== "user").map((message) => message.text);
      if (said.length > 0) announce(said.join("\n"));
    }),
  );

  return (
    <div
      data-region="chat"
      role="complementary"
      aria-label="TA Assistant"
      style={{
        position: "fixed",
        bottom: "20px",
        right: `${props.rightOffset ?? 20}px`,
        "z-index": 50,
        transition: "right 180ms ease",
      }}
    >
      <Show
        when={chat.open()}
        fallback={
          <button
            type="button"
            title="TA Assistant"
            aria-label="TA Assistant"
            class="flex items-center justify-center cursor-pointer"
            onClick={() => chat.setOpen(true)}
            style={{
              width: "48px",
              height: "48px",
              "border-radius": "50%",
              background: "var(--color-teal-solid)",
              "box-shadow": "0 4px 20px rgba(45,212,191,0.4)",
            }}
          >
            <Icon name="message-circle" size={20} color={ON_TEAL} />
          </button>
        }
      >
        <ChatPanel chat={chat} hideEscalate={props.hideEscalate === true} />
      </Show>
    </div>
  );
}

function ChatPanel(props: { chat: ChatSession; hideEscalate: boolean }): JSX.Element {
  const chat = props.chat;
  const showEscalate = () => !props.hideEscalate && chat.messages().some((m) => m.role === "user");
  // An escalation that cannot be written is left to the page's handler for unhandled failures.
  const escalate = () => void chat.escalate();

  return (
    <div
      role="dialog"
      aria-label="TA Assistant"
      class="flex flex-col"
      style={{
        width: "340px",
        "max-height": "500px",
        background: "var(--color-surface)",
        border: "1px solid var(--color-border)",
        "border-radius": "16px",
        "box-shadow": "0 8px 40px rgba(0,0,0,0.6)",
        overflow: "hidden",
      }}
    >
      <div class="flex items-center flex-shrink-0" style={{ gap: "10px", padding: "12px 14px", "border-bottom": "1px solid var(--color-border)" }}>
        <div
          class="flex items-center justify-center flex-shrink-0"
          style={{
            width: "32px",
            height: "32px",
            "border-radius": "50%",
            background: "var(--color-teal-dim)",
            border: "1px solid rgba(45,212,191,0.2)",
          }}
        >
          <Icon name="message-circle" size={15} color="var(--color-teal)" />
        </div>
        <div class="flex-1 min-w-0">
          <div role="heading" aria-level={2} style={{ "font-size": "14px", "font-weight": 600, color: "var(--color-fg)" }}>
            TA Assistant
          </div>
          <div style={{ "font-size": "11px", color: "var(--color-fg-muted)" }}>Ask about the lesson</div>
        </div>
        <button
          type="button"
          title="Close"
          aria-label="Close"
          class="flex items-center justify-center cursor-pointer"
          onClick={() => chat.setOpen(false)}
          style={{ padding: "4px", color: "var(--color-fg-muted)" }}
        >
          <Icon name="x" size={14} />
        </button>
      </div>

      <MessageList chat={chat} />

      <Show when={showEscalate()}>
        <div class="flex-shrink-0" style={{ padding: "0 12px 10px" }}>
          <button
            type="button"
            class="flex items-center justify-center w-full cursor-pointer"
            onClick={escalate}
            style={{
              gap: "6px",
              padding: "6px 10px",
              border: "1px solid var(--color-border)",
              "border-radius": "8px",
              "font-size": "11px",
              color: "var(--color-fg-muted)",
            }}
          >
            <Icon name="arrow-up" size={11} />
            Escalate to instructor
          </button>
        </div>
      </Show>

      <QuestionBox chat={chat} />
    </div>
  );
}

function MessageList(props: { chat: ChatSession }): JSX.Element {
  const chat = props.chat;
  let area!: HTMLDivElement;
  // The end of the list comes into view whenever a message is added (and when the panel opens).
  createEffect(
    on(chat.messages, () => {
      if (typeof area.scrollTo === "function") area.scrollTo({ top: area.scrollHeight, behavior: "smooth" });
    }),
  );

  return (
    <div
      ref={area}
      class="flex flex-col flex-1 overflow-y-auto"
      style={{ "min-height": "180px", padding: "12px", gap: "8px" }}
    >
      <Show when={chat.messages().length === 0}>
        <div class="flex flex-col flex-1 items-center justify-center text-center" style={{ "font-size": "12px", color: "var(--color-fg-muted)" }}>
          <div>Hi! I'm your TA.</div>
          <div>Ask me anything about the current lesson.</div>
        </div>
      </Show>
      <For each={chat.messages()}>{(message) => <MessageItem message={message} />}</For>
      <Show when={chat.busy()}>
        <div style={{ "font-size": "12px", color: "var(--color-fg-muted)" }}>Thinking…</div>
      </Show>
    </div>
  );
}

const bubble: JSX.CSSProperties = {
  "max-width": "85%",
  padding: "8px 12px",
  "font-size": "12px",
  "line-height": 1.625,
  "overflow-wrap": "anywhere",
};

function MessageItem(props: { message: ChatMessage }): JSX.Element {
  return (
    <Switch>
      <Match when={props.message.role === "user"}>
        <div
          data-role="user"
          style={{
            ...bubble,
            "align-self": "flex-end",
            background: "var(--color-teal-solid)",
            color: ON_TEAL,
            "font-weight": 500,
            "border-radius": "12px 12px 2px 12px",
          }}
        >
          {props.message.text}
        </div>
      </Match>
      <Match when={props.message.role === "assistant"}>
        <div
          data-role="assistant"
          style={{
            ...bubble,
            "align-self": "flex-start",
            background: "var(--color-elevated)",
            color: "var(--color-fg)",
            border: "1px solid var(--color-border)",
            "border-radius": "12px 12px 12px 2px",
          }}
        >
          <AssistantAnswer text={props.message.text} />
        </div>
      </Match>
      <Match when={props.message.role === "escalated"}>
        <div data-role="escalated" class="text-center italic" style={{ "font-size": "11px", color: "var(--color-fg-muted)" }}>
          {props.message.text}
        </div>
      </Match>
    </Switch>
  );
}

function QuestionBox(props: { chat: ChatSession }): JSX.Element {
  const chat = props.chat;
  let box!: HTMLTextAreaElement;
  const [focused, setFocused] = createSignal(false);

  // One line tall, growing with the text up to its limit, then scrolling inside.
  const fitHeight = () => {
    box.style.height = "auto";
    // Nothing to measure before the box is laid out: it keeps its natural one line.
    if (box.scrollHeight === 0) return;
    const borders = box.offsetHeight - box.clientHeight;
    const { height, scrolls } = inputBoxSize(box.scrollHeight + borders);
    box.style.height = `${height}px`;
    box.style.overflowY = scrolls ? "auto" : "hidden";
  };

  // The box is not bound to the input: the text is read from it on each keystroke and written to
  // it only when the chat itself changes the input (cleared after sending), so typing never
  // moves the caret.
  onMount(() => {
    box.value = chat.input();
    box.style.overflowY = "hidden";
    fitHeight();
  });
  createEffect(
    on(
      chat.input,
      (text) => {
        if (box.value === text) return;
        box.value = text;
        fitHeight();
      },
      { defer: true },
    ),
  );

  const onKeyDown = (event: KeyboardEvent) => {
    if (!isSendKey(event)) return;
    event.preventDefault();
    void chat.ask();
  };

  return (
    <div class="flex items-end flex-shrink-0" style={{ gap: "8px", padding: "10px 12px", "border-top": "1px solid var(--color-border)" }}>
      <textarea
        ref={box}
        rows={1}
        placeholder="Ask a question…"
        aria-label="Ask a question…"
        class="flex-1 resize-none outline-none"
        onInput={(event) => {
          chat.setInput(event.currentTarget.value);
          fitHeight();
        }}
        onKeyDown={onKeyDown}
        onFocus={() => setFocused(true)}
        onBlur={() => setFocused(false)}
        style={{
          display: "block",
          padding: "7px 10px",
          background: "var(--color-elevated)",
          border: `1px solid ${focused() ? "var(--color-teal)" : "var(--color-border)"}`,
          "border-radius": "8px",
          "font-size": "12px",
          "line-height": 1.4,
          color: "var(--color-fg)",
          "font-family": "inherit",
        }}
      />
      <button
        type="button"
        title="Send"
        aria-label="Send"
        class="flex items-center justify-center flex-shrink-0"
        disabled={!chat.canSend()}
        onClick={() => void chat.ask()}
        style={{
          width: "32px",
          height: "32px",
          "border-radius": "8px",
          background: "var(--color-teal-solid)",
          color: ON_TEAL,
          cursor: chat.canSend() ? "pointer" : "default",
          opacity: chat.canSend() ? 1 : 0.4,
        }}
      >
        <Icon name="send" size={13} />
      </button>
    </div>
  );
}

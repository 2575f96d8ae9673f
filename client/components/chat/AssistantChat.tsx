// The floating teaching-assistant chat of the two course views: a launcher at the bottom right
// that opens a panel with the conversation, "Escalate to instructor" and the question box.
import { createEffect, For, Match, on, onMount, Show, Switch, type JSX } from "solid-js";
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
      class="chat-dock"
      style={{ right: `${props.rightOffset ?? 20}px` }}
    >
      <Show
        when={chat.open()}
        fallback={
          <button
            type="button"
            title="TA Assistant"
            aria-label="TA Assistant"
            class="chat-launcher"
            onClick={() => chat.setOpen(true)}
          >
            <Icon name="message-circle" size={20} />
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
      class="chat-panel flex flex-col"
    >
      <div class="chat-head">
        <div class="teal-disc size-[32px]">
          <Icon name="message-circle" size={15} />
        </div>
        <div class="flex-1 min-w-0">
          <div role="heading" aria-level={2} class="text-[14px] font-semibold fg">
            TA Assistant
          </div>
          <div class="text-[11px] fg-muted">Ask about the lesson</div>
        </div>
        <button
          type="button"
          title="Close"
          aria-label="Close"
          class="flex items-center justify-center cursor-pointer p-[4px] fg-muted"
          onClick={() => chat.setOpen(false)}
        >
          <Icon name="x" size={14} />
        </button>
      </div>

      <MessageList chat={chat} />

      <Show when={showEscalate()}>
        <div class="flex-shrink-0 px-[12px] pb-[10px]">
          <button type="button" class="outline-button justify-center w-full px-[10px] py-[6px] text-[11px]" onClick={escalate}>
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
    <div ref={area} class="flex flex-col flex-1 overflow-y-auto min-h-[180px] p-[12px] gap-[8px]">
      <Show when={chat.messages().length === 0}>
        <div class="flex flex-col flex-1 items-center justify-center text-center text-[12px] fg-muted">
          <div>Hi! I'm your TA.</div>
          <div>Ask me anything about the current lesson.</div>
        </div>
      </Show>
      <For each={chat.messages()}>{(message) => <MessageItem message={message} />}</For>
      <Show when={chat.busy()}>
        <div class="text-[12px] fg-muted">Thinking…</div>
      </Show>
    </div>
  );
}

function MessageItem(props: { message: ChatMessage }): JSX.Element {
  return (
    <Switch>
      <Match when={props.message.role === "user"}>
        <div data-role="user" class="bubble bubble-user">
          {props.message.text}
        </div>
      </Match>
      <Match when={props.message.role === "assistant"}>
        <div data-role="assistant" class="bubble bubble-assistant">
          <AssistantAnswer text={props.message.text} />
        </div>
      </Match>
      <Match when={props.message.role === "escalated"}>
        <div data-role="escalated" class="text-center italic text-[11px] fg-muted">
          {props.message.text}
        </div>
      </Match>
    </Switch>
  );
}

function QuestionBox(props: { chat: ChatSession }): JSX.Element {
  const chat = props.chat;
  let box!: HTMLTextAreaElement;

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
    <div class="chat-input-row">
      <textarea
        ref={box}
        rows={1}
        placeholder="Ask a question…"
        aria-label="Ask a question…"
        class="field flex-1 resize-none px-[10px] py-[7px] rounded-[8px] text-[12px] leading-[1.4]"
        onInput={(event) => {
          chat.setInput(event.currentTarget.value);
          fitHeight();
        }}
        onKeyDown={onKeyDown}
      />
      <button
        type="button"
        title="Send"
        aria-label="Send"
        class="send-button"
        disabled={!chat.canSend()}
        onClick={() => void chat.ask()}
      >
        <Icon name="send" size={13} />
      </button>
    </div>
  );
}

// The course views' teaching-assistant chat: a launcher in the view's header, and the open
// conversation docked at the right of the view's content, beside the terminal (or the stream) or,
// where the two do not both fit, over it, at the width the student chooses with the handle at its
// left edge. The conversation lives as long as the view, whether the panel is open or not.
import { createEffect, For, Match, on, onCleanup, onMount, Show, Switch, type Accessor, type JSX } from "solid-js";
import { postQuestion } from "../../data/questions";
import type { Lesson } from "../../../model/records";
import { invoke } from "../../host/bridge";
import { announce } from "../announcer";
import { createElementWidth } from "../element-width";
import { Icon } from "../Icon";
import { AssistantAnswer } from "./AssistantAnswer";
import { createChatSession, type ChatSession } from "./chat-session";
import { inputBoxSize, isSendKey, type ChatMessage } from "./chat-text";
import { chatPlacement, chatWidthAfterKey, chatWidthLimits, type ChatPlacement } from "./chat-width";
import { chatWidth } from "./chat-width-store";

const PANEL_ID = "ta-assistant";
const LAUNCHER_ID = "ta-assistant-launcher";
const QUESTION_ID = "ta-assistant-question";

export interface AssistantChatSubject {
  courseId: Accessor<string>;
  /** The signed-in student, whom an escalated question is filed as. */
  student: Accessor<{ uid: string; email: string | null } | null>;
  /** Empty while the course has not loaded or has no title. */
  courseTitle: Accessor<string | undefined>;
  /** The lesson the assistant is told about. */
  activeLesson: Accessor<Lesson | null | undefined>;
  /** The view's terminal session, for the shell's working directory. */
  ptyId: Accessor<number | null | undefined>;
  /** The lesson id an escalated question is filed under; the context lesson's when absent. */
  lessonId?: Accessor<string | null | undefined>;
}

/** The view's conversation with the assistant, over the command bridge and the question writer. */
export function createAssistantChat(subject: AssistantChatSubject): ChatSession {
  const chat = createChatSession(
    { invoke, postQuestion, currentUser: subject.student },
    {
      courseId: subject.courseId,
      courseTitle: subject.courseTitle,
      activeLesson: subject.activeLesson,
      ptyId: subject.ptyId,
      lessonId: () => subject.lessonId?.(),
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
  return chat;
}

/** Opens the chat with the focus in its question box, and closes it again. */
export function ChatLauncher(props: { chat: ChatSession }): JSX.Element {
  const toggle = () => {
    const opening = !props.chat.open();
    props.chat.setOpen(opening);
    if (opening) requestAnimationFrame(() => document.getElementById(QUESTION_ID)?.focus());
  };
  return (
    <button
      id={LAUNCHER_ID}
      type="button"
      title="TA Assistant"
      aria-label="TA Assistant"
      aria-expanded={props.chat.open()}
      aria-controls={props.chat.open() ? PANEL_ID : undefined}
      class="chat-launcher"
      onClick={toggle}
    >
      <Icon name="message-circle" size={15} />
    </button>
  );
}

/** Where the open chat goes in a place `room` px wide (null: not measured yet) that it shares with one column. */
function chatPlacementIn(room: number | null): ChatPlacement {
  return chatPlacement(room, chatWidth.chosen());
}

export interface ChatShare {
  /** The place the chat shares with the terminal (or the stream); null until measured. */
  room: Accessor<number | null>;
  /** The open chat lies over that whole place: the view hides what is under it. */
  covers: Accessor<boolean>;
  /** How wide the chat is now; 0 while it is closed. */
  width: Accessor<number>;
}

/**
 * The open chat's share of a view's content row: the row's width less the columns beside the
 * shared one, which keep their width (`fixedWidth`).
 */
export function createChatShare(chat: ChatSession, row: () => HTMLElement | undefined, fixedWidth: () => number): ChatShare {
  const rowWidth = createElementWidth(row);
  const room = () => {
    const width = rowWidth();
    return width === null ? null : width - fixedWidth();
  };
  const placement = () => chatPlacementIn(room());
  return {
    room,
    covers: () => chat.open() && placement().over,
    width: () => (chat.open() ? placement().width : 0),
  };
}

export interface ChatDockProps {
  chat: ChatSession;
  /** The width of the place the chat shares with the terminal or the stream; null until measured. */
  room: number | null;
  hideEscalate?: boolean;
}

/**
 * The open chat at the right of a flex row (whatever its place in the row's order: it comes
 * before the terminal in the page, which keeps Tab for the shell), or over the shared place.
 */
export function ChatDock(props: ChatDockProps): JSX.Element {
  const placement = () => chatPlacementIn(props.room);
  const limits = () => chatWidthLimits(props.room);
  return (
    <Show when={props.chat.open()}>
      <aside
        id={PANEL_ID}
        data-region="chat"
        aria-label="TA Assistant"
        class="chat-dock"
        data-over={placement().over ? "" : undefined}
        style={{ width: `${placement().width}px` }}
      >
        <Show when={!placement().over && limits()}>
          {(within) => <ChatResizeHandle width={placement().width} limits={within()} />}
        </Show>
        <ChatPanel chat={props.chat} hideEscalate={props.hideEscalate === true} />
      </aside>
    </Show>
  );
}

/** The separator at the chat's left edge: dragged, or moved with the arrow keys, Home and End. */
function ChatResizeHandle(props: { width: number; limits: { min: number; max: number } }): JSX.Element {
  let stopDrag: (() => void) | undefined;
  onCleanup(() => stopDrag?.());

  const onKeyDown = (event: KeyboardEvent) => {
    const next = chatWidthAfterKey(event, props.width, props.limits);
    if (next === null) return;
    event.preventDefault();
    chatWidth.choose(next);
  };

  const onPointerDown = (event: PointerEvent) => {
    if (event.button !== 0) return;
    event.preventDefault();
    const handle = event.currentTarget as HTMLElement;
    handle.setPointerCapture?.(event.pointerId);
    const startX = event.clientX;
    const startWidth = props.width;
    const { min, max } = props.limits;
    let width = startWidth;
    const move = (moved: PointerEvent) => {
      width = Math.min(max, Math.max(min, startWidth + startX - moved.clientX));
      chatWidth.preview(width);
    };
    const end = () => {
      stopDrag?.();
      chatWidth.choose(width);
    };
    stopDrag = () => {
      handle.removeEventListener("pointermove", move);
      handle.removeEventListener("pointerup", end);
      handle.removeEventListener("pointercancel", end);
      stopDrag = undefined;
    };
    handle.addEventListener("pointermove", move);
    handle.addEventListener("pointerup", end);
    handle.addEventListener("pointercancel", end);
  };

  return (
    <div
      role="separator"
      tabIndex={0}
      aria-orientation="vertical"
      aria-label="Resize TA Assistant"
      aria-valuemin={props.limits.min}
      aria-valuemax={props.limits.max}
      aria-valuenow={props.width}
      title="Drag, or use the arrow keys, to resize"
      class="chat-resize"
      onKeyDown={onKeyDown}
      onPointerDown={onPointerDown}
    />
  );
}

function ChatPanel(props: { chat: ChatSession; hideEscalate: boolean }): JSX.Element {
  const chat = props.chat;
  const showEscalate = () => !props.hideEscalate && chat.messages().some((m) => m.role === "user");
  // An escalation that cannot be written is left to the page's handler for unhandled failures.
  const escalate = () => void chat.escalate();

  return (
    <div class="chat-panel">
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
          onClick={() => {
            chat.setOpen(false);
            document.getElementById(LAUNCHER_ID)?.focus();
          }}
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
        id={QUESTION_ID}
        data-region-entry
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

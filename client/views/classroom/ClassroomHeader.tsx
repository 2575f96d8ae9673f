// The live screen's header: the way back, the course, the viewed lesson, the font size, the
// theme, the live pill, the layout modes and the assistant's launcher.
import { For, Show, type JSX } from "solid-js";
import { BackButton } from "../../components/BackButton";
import { Icon, type IconName } from "../../components/Icon";
import { ThemeButton } from "../../components/ThemeButton";
import { ChatLauncher } from "../../components/chat/AssistantChat";
import type { ChatSession } from "../../components/chat/chat-session";
import { FONT_MAX, FONT_MIN, LAYOUT_MODES } from "./layout";

export interface ClassroomHeaderProps {
  courseTitle: string | undefined;
  lessonTitle: string | undefined;
  fontSize: number;
  onDecreaseFont: () => void;
  onIncreaseFont: () => void;
  layoutMode: string;
  onLayoutMode: (mode: string) => void;
  onBack: () => void;
  /** The connection has been lost for a while: the live pill says "Reconnecting…". */
  reconnecting: boolean;
  chat: ChatSession;
}

export function ClassroomHeader(props: ClassroomHeaderProps): JSX.Element {
  return (
    <header data-region="header" class="app-header">
      <BackButton label="Courses" class="py-[4px]" onClick={props.onBack} />
      <span class="header-divider" />
      <div class="header-course max-w-[260px]" title={props.courseTitle ?? "Live Class"}>
        <Icon name="radio" size={13} color="var(--color-teal)" class="flex-shrink-0" />
        <span class="whitespace-nowrap overflow-hidden text-ellipsis">{props.courseTitle ?? "Live Class"}</span>
      </div>
      <span class="header-divider" />
      <h1 class="header-title">{props.lessonTitle ?? ""}</h1>

      <div class="flex items-center flex-shrink-0 gap-[4px]">
        <SmallButton icon="minus" label="Decrease font size" disabled={props.fontSize <= FONT_MIN} onClick={props.onDecreaseFont} />
        <span class="text-center min-w-[32px] text-[10px] font-mono fg-muted">{props.fontSize}px</span>
        <SmallButton icon="plus" label="Increase font size" disabled={props.fontSize >= FONT_MAX} onClick={props.onIncreaseFont} />
      </div>

      <ThemeButton class="size-[28px] bg-(--color-elevated)" iconSize={13} />

      <LivePill reconnecting={props.reconnecting} />

      <div role="group" aria-label="Layout" class="layout-switch">
        <For each={LAYOUT_MODES}>
          {(entry) => (
            <button
              type="button"
              class="transition-colors"
              title={entry.label}
              aria-label={entry.label}
              aria-pressed={props.layoutMode === entry.mode}
              onClick={() => props.onLayoutMode(entry.mode)}
            >
              <Icon name={entry.icon} size={13} />
            </button>
          )}
        </For>
      </div>

      <ChatLauncher chat={props.chat} />
    </header>
  );
}

/** LIVE while connected; "Reconnecting…" while the connection is lost. Announced politely. */
function LivePill(props: { reconnecting: boolean }): JSX.Element {
  return (
    <div
      aria-live="polite"
      data-live-pill={props.reconnecting ? "reconnecting" : "live"}
      class={`pill ${props.reconnecting ? "pill-orange" : "pill-teal"} gap-[6px] px-[10px] py-[3px] text-[11px] font-semibold`}
    >
      <Show
        when={props.reconnecting}
        fallback={
          <>
            <span class="live-dot" />
            <Icon name="wifi" size={11} />
            <span>LIVE</span>
          </>
        }
      >
        <Icon name="wifi-off" size={11} />
        <span>Reconnecting…</span>
      </Show>
    </div>
  );
}

function SmallButton(props: { icon: IconName; label: string; disabled: boolean; onClick: () => void }): JSX.Element {
  return (
    <button
      type="button"
      class="icon-button size-[28px]"
      title={props.label}
      aria-label={props.label}
      disabled={props.disabled}
      onClick={() => props.onClick()}
    >
      <Icon name={props.icon} size={12} />
    </button>
  );
}

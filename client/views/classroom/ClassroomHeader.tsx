// The live screen's header: the way back, the course, the viewed lesson, the font size, the
// theme, the live pill and the layout modes.
import { For, Show, type JSX } from "solid-js";
import { Icon, type IconName } from "../../components/Icon";
import { ThemeButton } from "../../components/ThemeButton";
import { FONT_MAX, FONT_MIN, HEADER_HEIGHT, LAYOUT_MODES } from "./layout";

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
}

function Divider(): JSX.Element {
  return <span class="w-px flex-shrink-0" style={{ height: "16px", background: "var(--color-border)" }} />;
}

export function ClassroomHeader(props: ClassroomHeaderProps): JSX.Element {
  return (
    <header
      data-region="header"
      class="flex items-center flex-shrink-0"
      style={{
        position: "relative",
        "z-index": 20,
        height: `${HEADER_HEIGHT}px`,
        padding: "0 16px",
        gap: "12px",
        background: "var(--color-surface)",
        "border-bottom": "1px solid var(--color-border)",
      }}
    >
      <button
        type="button"
        class="flex items-center flex-shrink-0 cursor-pointer transition-colors"
        onClick={() => props.onBack()}
        style={{
          gap: "6px",
          padding: "4px 10px",
          "font-size": "12px",
          color: "var(--color-fg-muted)",
          background: "none",
          border: "1px solid var(--color-border)",
          "border-radius": "8px",
        }}
      >
        <Icon name="arrow-left" size={13} />
        Courses
      </button>
      <Divider />
      <div class="flex items-center flex-shrink-0" style={{ gap: "6px" }}>
        <Icon name="radio" size={13} color="var(--color-teal)" />
        <span class="whitespace-nowrap" style={{ "font-size": "12px", "font-weight": 600, color: "var(--color-fg-muted)" }}>
          {props.courseTitle ?? "Live Class"}
        </span>
      </div>
      <Divider />
      <h1
        class="flex-1 min-w-0 overflow-hidden whitespace-nowrap text-ellipsis"
        style={{ "font-size": "15px", "font-weight": 600, color: "var(--color-fg)" }}
      >
        {props.lessonTitle ?? ""}
      </h1>

      <div class="flex items-center flex-shrink-0" style={{ gap: "4px" }}>
        <SmallButton icon="minus" label="Decrease font size" disabled={props.fontSize <= FONT_MIN} onClick={props.onDecreaseFont} />
        <span class="text-center" style={{ "min-width": "32px", "font-size": "10px", "font-family": "var(--font-mono)", color: "var(--color-fg-muted)" }}>
          {props.fontSize}px
        </span>
        <SmallButton icon="plus" label="Increase font size" disabled={props.fontSize >= FONT_MAX} onClick={props.onIncreaseFont} />
      </div>

      <ThemeButton size={28} iconSize={13} fill="var(--color-elevated)" />

      <LivePill reconnecting={props.reconnecting} />

      <div
        role="group"
        aria-label="Layout"
        class="flex items-center flex-shrink-0"
        style={{
          gap: "2px",
          padding: "2px",
          background: "var(--color-elevated)",
          border: "1px solid var(--color-border)",
          "border-radius": "8px",
        }}
      >
        <For each={LAYOUT_MODES}>
          {(entry) => {
            const current = () => props.layoutMode === entry.mode;
            return (
              <button
                type="button"
                class="flex items-center justify-center cursor-pointer transition-colors"
                title={entry.label}
                aria-label={entry.label}
                aria-pressed={current()}
                onClick={() => props.onLayoutMode(entry.mode)}
                style={{
                  width: "28px",
                  height: "28px",
                  "border-radius": "6px",
                  border: "none",
                  background: current() ? "var(--color-teal-dim)" : "none",
                  color: current() ? "var(--color-teal)" : "var(--color-fg-muted)",
                }}
              >
                <Icon name={entry.icon} size={13} />
              </button>
            );
          }}
        </For>
      </div>
    </header>
  );
}

/** LIVE while connected; "Reconnecting…" while the connection is lost. Announced politely. */
function LivePill(props: { reconnecting: boolean }): JSX.Element {
  return (
    <div
      aria-live="polite"
      data-live-pill={props.reconnecting ? "reconnecting" : "live"}
      class="flex items-center flex-shrink-0 rounded-full"
      style={{
        gap: "6px",
        padding: "3px 10px",
        background: props.reconnecting ? "var(--color-elevated)" : "var(--color-teal-dim)",
        border: props.reconnecting ? "1px solid var(--color-orange)" : "1px solid rgba(45,212,191,0.3)",
      }}
    >
      <Show
        when={props.reconnecting}
        fallback={
          <>
            <span class="rounded-full" style={{ width: "6px", height: "6px", background: "var(--color-teal)", animation: "pulse-live 1.5s infinite" }} />
            <Icon name="wifi" size={11} color="var(--color-teal)" />
            <span style={{ "font-size": "11px", "font-weight": 600, color: "var(--color-teal)" }}>LIVE</span>
          </>
        }
      >
        <Icon name="wifi-off" size={11} color="var(--color-orange)" />
        <span style={{ "font-size": "11px", "font-weight": 600, color: "var(--color-orange)" }}>Reconnecting…</span>
      </Show>
    </div>
  );
}

function SmallButton(props: { icon: IconName; label: string; disabled: boolean; onClick: () => void }): JSX.Element {
  return (
    <button
      type="button"
      class="flex items-center justify-center"
      title={props.label}
      aria-label={props.label}
      disabled={props.disabled}
      onClick={() => props.onClick()}
      style={{
        width: "28px",
        height: "28px",
        "border-radius": "8px",
        border: "1px solid var(--color-border)",
        background: "none",
        color: "var(--color-fg-muted)",
        cursor: props.disabled ? "default" : "pointer",
        opacity: props.disabled ? 0.35 : 1,
      }}
    >
      <Icon name={props.icon} size={12} />
    </button>
  );
}

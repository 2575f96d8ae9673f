// One course in the lobby's list: icon tile, title and description, and the badge for its mode
// and live state. The whole card opens the course; a hybrid card's "Self-paced" pill opens the
// self-paced player instead.
import { createSignal, For, Match, Switch, type JSX } from "solid-js";
import { Icon } from "../../components/Icon";
import type { Course } from "../../../model/records";
import { badgePills, isSelfPaced, type Pill } from "./course-list";

const TEAL_TINT = (alpha: number) => `rgba(45,212,191,${alpha})`;
const PURPLE_TINT = (alpha: number) => `rgba(167,139,250,${alpha})`;

export interface CourseCardProps {
  course: Course;
  live: boolean;
  onOpen: () => void;
  onOpenSelfPaced: () => void;
}

export function CourseCard(props: CourseCardProps): JSX.Element {
  const [hovered, setHovered] = createSignal(false);
  const selfPaced = () => isSelfPaced(props.course);
  const accent = () => (selfPaced() ? "var(--color-purple)" : "var(--color-teal)");

  // The card holds a button of its own (the hybrid pill), so it cannot be a <button> itself:
  // it is a focusable element with the button role that opens on Enter and Space.
  const onKeyDown = (event: KeyboardEvent) => {
    if (event.target !== event.currentTarget) return;
    if (event.key === "Enter" || event.key === " ") {
      event.preventDefault();
      props.onOpen();
    }
  };

  return (
    <div
      role="button"
      tabindex="0"
      class="flex items-center w-full text-left cursor-pointer"
      onClick={() => props.onOpen()}
      onKeyDown={onKeyDown}
      onMouseEnter={() => setHovered(true)}
      onMouseLeave={() => setHovered(false)}
      style={{
        gap: "16px",
        padding: "18px 22px",
        background: hovered() ? "var(--color-elevated)" : "var(--color-surface)",
        border: `1px solid ${hovered() ? accent() : "var(--color-border)"}`,
        "border-radius": "14px",
        transition: "border-color 0.15s, background 0.15s",
      }}
    >
      <div
        class="flex items-center justify-center flex-shrink-0"
        style={{
          width: "44px",
          height: "44px",
          "border-radius": "12px",
          border: `1px solid ${selfPaced() ? PURPLE_TINT(0.15) : TEAL_TINT(0.15)}`,
          background: selfPaced() ? PURPLE_TINT(0.08) : "var(--color-teal-dim)",
        }}
      >
        <Icon name={selfPaced() ? "graduation-cap" : "book-open"} size={19} color={accent()} />
      </div>
      <div class="flex-1 min-w-0">
        <div style={{ "font-size": "14px", "font-weight": 600, color: "var(--color-fg)", "margin-bottom": "3px" }}>
          {props.course.title ?? ""}
        </div>
        <div
          style={{
            "font-size": "12px",
            color: "var(--color-fg-muted)",
            "white-space": "nowrap",
            overflow: "hidden",
            "text-overflow": "ellipsis",
          }}
        >
          {props.course.description ?? ""}
        </div>
      </div>
      <div class="flex items-center flex-shrink-0" style={{ gap: "6px" }}>
        <For each={badgePills(props.course.mode, props.live)}>
          {(pill) => <CoursePill pill={pill} onOpenSelfPaced={props.onOpenSelfPaced} />}
        </For>
      </div>
    </div>
  );
}

const pillBase: JSX.CSSProperties = {
  "border-radius": "20px",
  padding: "5px 10px",
  "font-size": "11px",
  "letter-spacing": "0.05em",
  "white-space": "nowrap",
};

const purplePill: JSX.CSSProperties = {
  ...pillBase,
  background: PURPLE_TINT(0.08),
  border: `1px solid ${PURPLE_TINT(0.3)}`,
  color: "var(--color-purple)",
  "font-weight": 600,
};

function CoursePill(props: { pill: Pill; onOpenSelfPaced: () => void }): JSX.Element {
  const openSelfPaced = (event: MouseEvent) => {
    // The card underneath would open the live classroom.
    event.stopPropagation();
    props.onOpenSelfPaced();
  };
  return (
    <Switch>
      <Match when={props.pill.kind === "live" && props.pill}>
        {(pill) => (
          <span
            class="flex items-center"
            style={{ ...pillBase, gap: "6px", background: TEAL_TINT(0.12), border: `1px solid ${TEAL_TINT(0.3)}` }}
          >
            <span
              style={{
                width: "6px",
                height: "6px",
                "border-radius": "50%",
                background: "var(--color-teal)",
                animation: "pulse-live 1.5s infinite",
              }}
            />
            <Icon name="wifi" size={12} color="var(--color-teal)" />
            <span style={{ "font-weight": 600, color: "var(--color-teal)" }}>{pill().text}</span>
          </span>
        )}
      </Match>
      <Match when={props.pill.kind === "start-learning"}>
        <span class="flex items-center" style={{ ...purplePill, gap: "6px" }}>
          <Icon name="graduation-cap" size={12} />
          Start Learning
        </span>
      </Match>
      <Match when={props.pill.kind === "self-paced-button"}>
        <button
          type="button"
          class="flex items-center cursor-pointer"
          onClick={openSelfPaced}
          style={{ ...purplePill, gap: "4px" }}
        >
          <Icon name="graduation-cap" size={11} color="var(--color-purple)" />
          Self-paced
        </button>
      </Match>
      <Match when={props.pill.kind === "not-started"}>
        <span
          style={{
            ...pillBase,
            background: "rgba(255,255,255,0.04)",
            border: "1px solid var(--color-border)",
            color: "var(--color-fg-muted)",
          }}
        >
          Not started
        </span>
      </Match>
    </Switch>
  );
}

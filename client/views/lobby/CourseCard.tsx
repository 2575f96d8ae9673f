// One course in the lobby's list: icon tile, title and description, and the badge for its mode
// and live state. The whole card opens the course; a hybrid card's "Self-paced" pill opens the
// self-paced player instead.
import { For, Match, Switch, type JSX } from "solid-js";
import { Icon } from "../../components/Icon";
import type { Course } from "../../../model/records";
import { badgePills, isSelfPaced, type Pill as CoursePillKind } from "./course-list";

export interface CourseCardProps {
  course: Course;
  live: boolean;
  onOpen: () => void;
  onOpenSelfPaced: () => void;
}

export function CourseCard(props: CourseCardProps): JSX.Element {
  const selfPaced = () => isSelfPaced(props.course);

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
      class="course-card"
      data-self-paced={selfPaced() ? "" : undefined}
      onClick={() => props.onOpen()}
      onKeyDown={onKeyDown}
    >
      <div class="course-card-tile">
        <Icon name={selfPaced() ? "graduation-cap" : "book-open"} size={19} />
      </div>
      <div class="flex-1 min-w-0">
        <div class="text-[14px] font-semibold fg mb-[3px]">{props.course.title ?? ""}</div>
        <div class="text-[12px] fg-muted whitespace-nowrap overflow-hidden text-ellipsis">{props.course.description ?? ""}</div>
      </div>
      <div class="flex items-center flex-shrink-0 gap-[6px]">
        <For each={badgePills(props.course.mode, props.live)}>
          {(pill) => <CoursePill pill={pill} onOpenSelfPaced={props.onOpenSelfPaced} />}
        </For>
      </div>
    </div>
  );
}

function CoursePill(props: { pill: CoursePillKind; onOpenSelfPaced: () => void }): JSX.Element {
  const openSelfPaced = (event: MouseEvent) => {
    // The card underneath would open the live classroom.
    event.stopPropagation();
    props.onOpenSelfPaced();
  };
  return (
    <Switch>
      <Match when={props.pill.kind === "live" && props.pill}>
        {(pill) => (
          <span class="course-pill course-pill-live gap-[6px]">
            <span class="live-dot" />
            <Icon name="wifi" size={12} />
            <span>{pill().text}</span>
          </span>
        )}
      </Match>
      <Match when={props.pill.kind === "start-learning"}>
        <span class="course-pill course-pill-purple gap-[6px]">
          <Icon name="graduation-cap" size={12} />
          Start Learning
        </span>
      </Match>
      <Match when={props.pill.kind === "self-paced-button"}>
        <button type="button" class="course-pill course-pill-purple gap-[4px] cursor-pointer" onClick={openSelfPaced}>
          <Icon name="graduation-cap" size={11} />
          Self-paced
        </button>
      </Match>
      <Match when={props.pill.kind === "not-started"}>
        <span class="course-pill fg-muted">Not started</span>
      </Match>
    </Switch>
  );
}

// The ordered list of a course's lessons: the one viewed, the one taught live, the ones the student
// may open and the ones completed. The host view decides all of these.
import { For, Show, type JSX } from "solid-js";
import type { Lesson } from "../../model/records";
import { Icon } from "./Icon";
import { lessonOpenable } from "./lesson-rules";

export interface LessonPlanProps {
  /** The ordered lessons; null or undefined while they load. */
  lessons: readonly Lesson[] | null | undefined;
  viewingLessonIndex: number;
  onSelect: (index: number) => void;
  /** The lesson the instructor is teaching, marked with a chevron. */
  instructorLessonIndex?: number | null;
  /** The highest index the student may open. */
  maxSeenLessonIndex?: number | null;
  allUnlocked?: boolean;
  completedLessons?: readonly string[];
  /** Draws the whole list larger or smaller; 1 by default. */
  zoom?: number;
}

export function LessonPlan(props: LessonPlanProps): JSX.Element {
  return (
    <nav aria-label="Lesson plan" class="flex flex-col min-h-0 overflow-y-auto h-full bg-(--color-surface)" style={{ zoom: props.zoom ?? 1 }}>
      <div class="flex items-center gap-1.5 px-3 pt-3 pb-2 flex-shrink-0">
        <Icon name="book-open" size={12} color="var(--color-teal)" />
        <span role="heading" aria-level={2} class="uppercase tracking-wider font-semibold text-[11px] fg-muted">
          Lesson Plan
        </span>
      </div>
      <Show
        when={props.lessons}
        fallback={
          <div class="px-3 text-[12px] fg-muted">Loading…</div>
        }
      >
        {(lessons) => (
          <ol class="flex flex-col px-2 pb-3 gap-[2px]">
            <For each={lessons()}>
              {(lesson, index) => (
                <li>
                  <LessonRow
                    lesson={lesson}
                    selected={index() === props.viewingLessonIndex}
                    live={props.instructorLessonIndex != null && props.instructorLessonIndex === index()}
                    completed={props.completedLessons?.includes(lesson.id) ?? false}
                    openable={lessonOpenable(index(), {
                      allUnlocked: props.allUnlocked,
                      maxSeenLessonIndex: props.maxSeenLessonIndex,
                    })}
                    onSelect={() => props.onSelect(index())}
                  />
                </li>
              )}
            </For>
          </ol>
        )}
      </Show>
    </nav>
  );
}

interface LessonRowProps {
  lesson: Lesson;
  selected: boolean;
  live: boolean;
  completed: boolean;
  openable: boolean;
  onSelect: () => void;
}

function LessonRow(props: LessonRowProps): JSX.Element {
  return (
    <button
      type="button"
      class="lesson-row flex items-center gap-1.5 w-full text-left"
      disabled={!props.openable}
      aria-current={props.selected ? "true" : undefined}
      onClick={() => props.openable && props.onSelect()}
    >
      <Show when={props.live}>
        <Icon name="chevron-right" size={12} color="var(--color-teal)" class="flex-shrink-0" />
      </Show>
      <Show when={props.completed}>
        <Icon name="check" size={12} color="var(--color-teal)" class="flex-shrink-0" />
      </Show>
      <span class="min-w-0">{props.lesson.title}</span>
    </button>
  );
}

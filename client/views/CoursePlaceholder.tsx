// Stand-in for a course view until it is built: the header with the way back, behind the course
// access rule, the course's lessons read through the lesson plan and the step guide (every
// lesson and step open, nothing recorded), the view's own column (`children`) beside them, and
// the assistant chat about the viewed lesson.
import { createMemo, createResource, createSignal, type JSX } from "solid-js";
import { useNavigate, useParams } from "@solidjs/router";
import { CourseAccessGuard } from "../app/CourseAccessGuard";
import { LessonPlan } from "../components/LessonPlan";
import { clampStepIndex } from "../components/lesson-rules";
import { StepGuide } from "../components/StepGuide";
import { ThemeButton } from "../components/ThemeButton";
import { AssistantChat } from "../components/chat/AssistantChat";
import { getCourse, getLessons } from "../data/catalogue";

export interface CoursePlaceholderProps {
  /** The self-paced player's stand-in: its chat offers no escalation. */
  selfPaced?: boolean;
  /** The terminal session the chat may ask for its working directory. */
  ptyId?: number;
  children?: JSX.Element;
}

export function CoursePlaceholder(props: CoursePlaceholderProps): JSX.Element {
  const params = useParams<{ courseId: string }>();
  const navigate = useNavigate();
  return (
    <CourseAccessGuard courseId={params.courseId}>
      <div class="shell">
        <header
          class="flex items-center justify-between px-4 py-2 border-b"
          style={{ background: "var(--color-surface)", "border-color": "var(--color-border)" }}
        >
          <button
            type="button"
            class="cursor-pointer"
            onClick={() => navigate("/")}
            style={{ "font-size": "12px", color: "var(--color-fg-muted)" }}
          >
            Back
          </button>
          <span style={{ "font-size": "12px", color: "var(--color-fg-muted)" }}>{params.courseId}</span>
          <ThemeButton size={28} fill="var(--color-elevated)" />
        </header>
        <LessonPreview courseId={params.courseId} selfPaced={props.selfPaced === true} ptyId={props.ptyId}>
          {props.children}
        </LessonPreview>
      </div>
    </CourseAccessGuard>
  );
}

function LessonPreview(props: {
  courseId: string;
  selfPaced: boolean;
  ptyId?: number;
  children?: JSX.Element;
}): JSX.Element {
  const [course] = createResource(() => props.courseId, getCourse);
  const [lessons] = createResource(() => props.courseId, getLessons);
  const [lessonIndex, setLessonIndex] = createSignal(0);
  const [stepIndex, setStepIndex] = createSignal(0);
  const steps = createMemo(() => lessons()?.[lessonIndex()]?.steps ?? []);
  const viewedIndex = () => clampStepIndex(stepIndex(), steps().length);
  const selectLesson = (index: number) => {
    setLessonIndex(index);
    setStepIndex(0);
  };
  return (
    <main class="flex flex-1 min-h-0">
      <div class="flex-shrink-0 border-r" style={{ width: "260px", "border-color": "var(--color-border)" }}>
        <LessonPlan lessons={lessons()} viewingLessonIndex={lessonIndex()} onSelect={selectLesson} allUnlocked />
      </div>
      <div class="flex-shrink-0 border-r" style={{ width: "420px", "border-color": "var(--color-border)" }}>
        <StepGuide
          steps={steps()}
          viewingStepIndex={stepIndex()}
          allowedStepIndex={steps().length - 1}
          viewedStep={steps()[viewedIndex()]}
          onGoToStep={(index) => setStepIndex(clampStepIndex(index, steps().length))}
          onGoBack={() => setStepIndex((i) => Math.max(i - 1, 0))}
          onGoNext={() => setStepIndex((i) => Math.min(i + 1, steps().length - 1))}
          canGoBack={viewedIndex() > 0}
          canGoNext={viewedIndex() < steps().length - 1}
        />
      </div>
      {props.children}
      <AssistantChat
        courseId={props.courseId}
        courseTitle={course()?.title ?? ""}
        activeLesson={lessons()?.[lessonIndex()] ?? null}
        hideEscalate={props.selfPaced}
        ptyId={props.ptyId}
      />
    </main>
  );
}

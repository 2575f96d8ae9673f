// The self-paced player's layout: the header, then three columns (lesson progress and plan; the
// recording button, a full-width step video and the step guide; an overlay step video and the
// terminal), the replay bar while replaying and the open assistant chat, docked at the right beside
// the terminal or over it. The state lives in the session.
import { createSignal, Show, type JSX } from "solid-js";
import { useNavigate } from "@solidjs/router";
import { currentUser } from "../../signin/auth-store";
import { LOAD_FAILED_NOTICE } from "../../components/connection-notice";
import { ConnectionNoticeLine } from "../../components/ConnectionNoticeLine";
import { connection } from "../../data/connection";
import { ChatDock, createAssistantChat, createChatShare } from "../../components/chat/AssistantChat";
import { Icon } from "../../components/Icon";
import { LessonPlan } from "../../components/LessonPlan";
import { ReplayBar } from "../../components/replay/ReplayBar";
import { StepGuide } from "../../components/StepGuide";
import { StepVideoView } from "../../components/StepVideoView";
import { TerminalPanel } from "../../components/terminal/TerminalPanel";
import { TerminalTitleBar } from "../../components/terminal/TerminalTitleBar";
import { useRegionNavigation } from "../../components/regions/region-navigation";
import { getCourse, getLessons, getTimeline } from "../../data/page-catalogue-store";
import { classroomState } from "../../data/page-classroom-state";
import { markLessonComplete, markStepComplete, openProgress } from "../../data/page-progress-store";
import type { StepVideo } from "../../../model/records";
import { ProgressBar } from "./ProgressBar";
import { SaveFailureLine } from "./SaveFailureLine";
import { SelfPacedHeader } from "./SelfPacedHeader";
import { createSelfPacedSession } from "./self-paced-session";

const LEFT_COLUMN_PX = 260;
const CENTRE_COLUMN_PX = 420;
/** The replay bar's own room at its right end. */
const REPLAY_RIGHT_PADDING_PX = 20;

const data = { getCourse, getLessons, getTimeline, openProgress, markStepComplete, markLessonComplete };

/** The step video when it is to be shown at `placement` ("overlay" when the record names none). */
function videoAt(video: StepVideo | undefined, placement: "full" | "overlay"): StepVideo | undefined {
  if (!video || video.url.trim() === "") return undefined;
  return (video.placement ?? "overlay") === placement ? video : undefined;
}

export function SelfPacedPlayer(props: { courseId: string }): JSX.Element {
  const navigate = useNavigate();
  const session = createSelfPacedSession(data, {
    courseId: props.courseId,
    uid: () => currentUser()?.uid ?? null,
    onConnected: connection.onConnected,
  }, { apply: classroomState.applyBroadcastAction });
  const [ptyId, setPtyId] = createSignal<number | undefined>(undefined);
  const lastStepIndex = () => Math.max(session.steps().length - 1, 0);
  const chat = createAssistantChat({
    courseId: () => props.courseId,
    student: currentUser,
    courseTitle: () => session.course()?.title ?? "",
    activeLesson: () => session.viewedLesson() ?? null,
    ptyId: () => ptyId() ?? null,
  });
  // The open chat shares the terminal column's place.
  let main: HTMLDivElement | undefined;
  const chatShare = createChatShare(chat, () => main, () => LEFT_COLUMN_PX + CENTRE_COLUMN_PX);
  const terminalCovered = chatShare.covers;
  useRegionNavigation();

  return (
    <div class="shell relative">
      <ConnectionNoticeLine
        notice={session.loadFailed() ? LOAD_FAILED_NOTICE : null}
        onRetry={session.retryLoad}
      />
      <SelfPacedHeader
        courseTitle={session.course()?.title}
        lessonTitle={session.viewedLesson()?.title}
        coursePercent={session.coursePercent()}
        onBack={() => navigate("/")}
        chat={chat}
      />

      <div ref={main} role="main" class="relative flex flex-1 min-h-0">
        {/* First in the page's order, though drawn at the right: the terminal keeps Tab for the
            shell, so the keyboard reaches the chat before it. */}
        <ChatDock chat={chat} room={chatShare.room()} hideEscalate />
        <aside
          data-region="lesson"
          class="column flex flex-col flex-shrink-0 min-h-0"
          style={{ width: `${LEFT_COLUMN_PX}px` }}
        >
          <div class="flex-shrink-0 px-[14px] py-[12px] bg-(--color-surface) border-b border-(--color-border)">
            <div class="flex items-center justify-between mb-[8px]">
              <span class="uppercase tracking-wider font-semibold text-[10px] fg-muted">Lesson progress</span>
              <span class="font-semibold text-[10px] fg-teal" data-lesson-percent>
                {session.lessonPercent()}%
              </span>
            </div>
            <ProgressBar percent={session.lessonPercent()} width="100%" height="3px" label="Lesson progress" />
          </div>
          <div class="flex-1 min-h-0">
            <LessonPlan
              lessons={session.lessons()}
              viewingLessonIndex={session.viewedLessonIndex()}
              completedLessons={session.completedLessons()}
              allUnlocked
              onSelect={(index) => session.selectLesson(index)}
            />
          </div>
        </aside>

        <section
          data-region="lesson"
          class="column flex flex-col flex-shrink-0 min-h-0 bg-(--color-surface)"
          style={{ width: `${CENTRE_COLUMN_PX}px` }}
        >
          <Show when={session.hasRecording() && !session.replay()}>
            <div class="flex-shrink-0 px-[16px] pt-[12px]">
              <button
                type="button"
                class="pill-purple flex items-center justify-center w-full font-semibold cursor-pointer gap-[6px] px-[12px] py-[8px] text-[12px] border rounded-[10px]"
                onClick={() => session.watchRecording()}
              >
                <Icon name="play" size={12} /> Watch recording
              </button>
            </div>
          </Show>
          <Show when={videoAt(session.stepVideo(), "full")}>
            {(video) => (
              <div class="flex-shrink-0 px-[16px] pt-[12px]">
                <StepVideoView video={video()} placement="full" />
              </div>
            )}
          </Show>
          <Show when={session.saveFailure()}>
            {(failure) => <SaveFailureLine message={failure().message} detail={failure().detail} onRetry={() => failure().retry()} />}
          </Show>
          <div class="flex-1 min-h-0">
            <StepGuide
              steps={session.steps()}
              viewingStepIndex={session.viewedStepIndex()}
              allowedStepIndex={lastStepIndex()}
              viewedStep={session.viewedStep()}
              lessonId={session.viewedLesson()?.id}
              completedStepIds={session.completedKeys()}
              onGoToStep={(index) => session.goToStep(index)}
              onGoBack={() => session.goBack()}
              onGoNext={() => session.goNext()}
              canGoBack={session.viewedStepIndex() > 0}
              canGoNext={session.viewedStepIndex() < session.steps().length - 1}
              onMarkComplete={(step) => session.markComplete(step)}
            />
          </div>
        </section>

        {/* The replay bar floats over the columns; it comes before the terminal in the page's
            order because the terminal keeps Tab for the shell, so the keyboard reaches it first. */}
        <Show when={session.replay()}>
          {(replay) => (
            // Its controls stay clear of the open chat at its right end.
            <ReplayBar
              player={replay().player}
              left={LEFT_COLUMN_PX}
              rightClearance={chatShare.width() + REPLAY_RIGHT_PADDING_PX}
              onExit={() => session.endReplay()}
            />
          )}
        </Show>

        {/* Hidden, not removed, while the chat lies over it: the shell and its size stay. */}
        <section
          data-region="terminal"
          class="flex flex-col flex-1 min-w-0 min-h-0"
          classList={{ invisible: terminalCovered() }}
          inert={terminalCovered()}
        >
          <Show when={videoAt(session.stepVideo(), "overlay")}>
            {(video) => (
              <div class="flex-shrink-0 p-[12px]">
                <StepVideoView video={video()} placement="overlay" />
              </div>
            )}
          </Show>
          <TerminalTitleBar />
          <div class="flex-1 min-h-0">
            <TerminalPanel onPtyId={setPtyId} />
          </div>
        </section>
      </div>
    </div>
  );
}

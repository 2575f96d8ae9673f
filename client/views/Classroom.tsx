// The live classroom at /courses/:courseId/live: a waiting screen until the instructor goes live,
// then the stream, the lesson being taught, the student's own terminal and the assistant, following
// the instructor through the session and broadcast feeds. State and rules live in ./classroom/.
import { createEffect, Show, untrack, type JSX } from "solid-js";
import { useNavigate, useParams } from "@solidjs/router";
import { CourseAccessGuard } from "./CourseAccessGuard";
import { currentUser } from "../signin/auth-store";
import { ChatDock, createAssistantChat, createChatShare } from "../components/chat/AssistantChat";
import type { ChatSession } from "../components/chat/chat-session";
import { announce } from "../components/announcer";
import { CodeSnippetPanel } from "../components/CodeSnippetPanel";
import { ConnectionNoticeLine } from "../components/ConnectionNoticeLine";
import { LessonPlan } from "../components/LessonPlan";
import { StepGuide } from "../components/StepGuide";
import { TerminalPanel } from "../components/terminal/TerminalPanel";
import { TerminalTitleBar } from "../components/terminal/TerminalTitleBar";
import { useRegionNavigation } from "../components/regions/region-navigation";
import { youtubeEmbedUrl } from "../components/youtube-video-id";
import { getCourse, getLessons } from "../data/page-catalogue-store";
import { classroomState } from "../data/page-classroom-state";
import { connection } from "../data/connection";
import { watchBroadcast, watchLiveSession } from "../data/page-live-feed";
import { fetchStudentAccess } from "../signin/signin";
import { classNotice } from "./classroom/class-notice";
import { classAnnouncements, type ClassMoment } from "./classroom/announcements";
import { createClassroomModel, type ClassroomModel } from "./classroom/classroom-model";
import { ClassroomHeader } from "./classroom/ClassroomHeader";
import { fixedColumnsWidth, isStreamMode, rightOffset, STREAM_THUMB_HEIGHT, STREAM_THUMB_WIDTH, STEP_GUIDE_WIDTH, workspaceOf } from "./classroom/layout";
import { NoticeToast } from "./classroom/NoticeToast";
import { StepVideoLayer } from "./classroom/StepVideoLayer";
import { streamPlayerQuery } from "./classroom/stream";
import { StreamLayer } from "./classroom/StreamLayer";
import { WaitingScreen } from "./classroom/WaitingScreen";

export default function Classroom(): JSX.Element {
  const params = useParams<{ courseId: string }>();
  const navigate = useNavigate();
  const back = () => navigate("/");
  return (
    <CourseAccessGuard courseId={params.courseId}>
      <Show when={params.courseId} keyed>
        {(courseId) => <ClassroomScreens courseId={courseId} onBack={back} />}
      </Show>
    </CourseAccessGuard>
  );
}

function ClassroomScreens(props: { courseId: string; onBack: () => void }): JSX.Element {
  const model = createClassroomModel(props.courseId, {
    getCourse,
    getLessons,
    watchLiveSession,
    watchBroadcast,
    state: classroomState,
    onConnected: connection.onConnected,
    recheckAccess: () => void fetchStudentAccess().catch((error: unknown) => console.error("Access check failed:", error)),
  });
  const notice = () =>
    classNotice({
      connectionLost: connection.lost(),
      classUnreachable: model.classUnreachable(),
      loadFailed: model.loadFailed(),
      liveScreen: model.view().live,
    });
  announceClassChanges(model);
  // The conversation outlives the live screen: it stays while the class pauses.
  const chat = createAssistantChat({
    courseId: () => props.courseId,
    student: currentUser,
    courseTitle: () => model.course()?.title ?? "",
    activeLesson: () => model.liveLesson(),
    ptyId: () => model.ptyId(),
    lessonId: () => model.summary()?.activeLessonId ?? "unknown",
  });
  return (
    <>
      <ConnectionNoticeLine notice={notice()} onRetry={model.retryLoad} />
      <Show when={model.view().live} fallback={<WaitingScreen courseTitle={model.course()?.title} onBack={props.onBack} />}>
        <LiveScreen model={model} chat={chat} onBack={props.onBack} />
      </Show>
    </>
  );
}

/** Tells a screen reader when the class goes live or ends, the instructor moves on, or review begins. */
function announceClassChanges(model: ClassroomModel): void {
  const moment = (): ClassMoment => {
    const view = model.view();
    return {
      known: model.summary() !== null,
      live: view.live,
      liveLesson: view.liveLesson,
      liveStep: view.liveStep,
      reviewing: view.isBehindLiveStep,
    };
  };
  // Compared once the state has settled: following the instructor's cursor moves the student in a
  // second update, and the moment in between (behind the new live step) is not news.
  let settled: ClassMoment | undefined;
  let scheduled = false;
  createEffect(() => {
    moment();
    if (scheduled) return;
    scheduled = true;
    queueMicrotask(() => {
      scheduled = false;
      const now = untrack(moment);
      const texts = settled === undefined ? [] : classAnnouncements(settled, now);
      settled = now;
      if (texts.length > 0) announce(texts.join(". "));
    });
  });
}

function LiveScreen(props: { model: ClassroomModel; chat: ChatSession; onBack: () => void }): JSX.Element {
  const m = props.model;
  const mode = () => m.layoutMode();
  const workspace = () => workspaceOf(mode());
  const streamSrc = () => {
    const id = m.streamId();
    return id === null ? null : youtubeEmbedUrl(id, streamPlayerQuery(m.streamReloadCount()));
  };
  // The open chat shares the terminal column's place (the stream's in Stream mode).
  let main: HTMLDivElement | undefined;
  const chatShare = createChatShare(props.chat, () => main, () => fixedColumnsWidth(workspace()));
  const terminalCovered = chatShare.covers;
  useRegionNavigation();
  return (
    <div class="shell">
      <ClassroomHeader
        courseTitle={m.course()?.title}
        lessonTitle={m.view().viewedLesson?.title}
        fontSize={m.fontSize()}
        onDecreaseFont={m.decreaseFont}
        onIncreaseFont={m.increaseFont}
        layoutMode={mode()}
        onLayoutMode={m.setLayoutMode}
        onBack={props.onBack}
        reconnecting={connection.lost()}
        chat={props.chat}
      />
      <div ref={main} role="main" class="relative flex flex-1 min-h-0 overflow-clip bg-(--color-stage)">
        {/* First in the page's order, though drawn at the right: the terminal keeps Tab for the
            shell, so the keyboard reaches the chat before it. */}
        <ChatDock chat={props.chat} room={chatShare.room()} />
        <div class="relative flex-1 min-w-0">
          <StreamLayer
            src={streamSrc()}
            full={isStreamMode(mode())}
            thumbnailControls={workspace() === "lesson" || workspace() === "terminal"}
            sound={m.sound()}
            onToggleMute={m.toggleMute}
            onVolume={m.moveVolume}
            onPlayer={m.attachPlayer}
          />
          <Show when={workspace() !== "none"}>
            <div class="absolute inset-0 z-10 flex">
              <Show when={workspace() === "lesson" || workspace() === "terminal"}>
                <div
                  data-region="lesson"
                  class="column flex flex-col flex-shrink-0 min-h-0"
                  style={{ width: `${STREAM_THUMB_WIDTH}px` }}
                >
                  {/* Open: the stream thumbnail behind the workspace shows through. */}
                  <div class="flex-shrink-0" style={{ height: `${STREAM_THUMB_HEIGHT}px` }} />
                  <div class="flex-1 min-h-0 bg-(--color-surface)">
                    <Show when={workspace() === "lesson"}>
                      <LessonPlan
                        lessons={m.lessons()}
                        viewingLessonIndex={m.nav().lesson}
                        instructorLessonIndex={m.view().liveLesson}
                        maxSeenLessonIndex={m.nav().furthestLesson}
                        onSelect={m.selectLesson}
                        zoom={m.zoom()}
                      />
                    </Show>
                  </div>
                </div>
              </Show>
              <Show when={workspace() === "lesson"}>
                <div
                  data-region="lesson"
                  class="column flex flex-col flex-shrink-0 min-h-0 bg-(--color-surface)"
                  style={{ width: `${STEP_GUIDE_WIDTH}px` }}
                >
                  <StepGuide
                    steps={m.view().viewedLesson?.steps ?? []}
                    lessonId={m.view().viewedLesson?.id}
                    viewingStepIndex={m.nav().step}
                    allowedStepIndex={m.view().allowedStepIndex}
                    viewedStep={m.view().viewedStep}
                    canGoBack={m.view().canGoBack}
                    canGoNext={m.view().canGoNext}
                    onGoToStep={m.goToStep}
                    onGoBack={m.goBack}
                    onGoNext={m.goNext}
                    isLiveMode={m.view().isLiveMode}
                    isBehindLiveStep={m.view().isBehindLiveStep}
                    showReturnToLive={m.view().behindLive}
                    onReturnToLive={m.returnToLive}
                    statusText={m.view().statusText}
                    zoom={m.zoom()}
                  />
                </div>
              </Show>
              {/* Hidden, not removed, while the chat lies over it: the shell and its size stay. */}
              <div
                data-region="terminal"
                class="relative flex flex-col flex-1 min-w-0 min-h-0 bg-(--color-stage)"
                classList={{ invisible: terminalCovered() }}
                inert={terminalCovered()}
                data-session-id={m.ptyId() ?? ""}
              >
                {/* The snippet panel lies over the terminal's lower part; it comes first in the page's
                    order because the terminal keeps Tab for the shell. Switching between Lesson and
                    Terminal keeps this column, so the shell stays. */}
                <CodeSnippetPanel snippet={m.codeSnippet()} onDismissed={m.dismissSnippet} />
                <TerminalTitleBar />
                <div class="flex-1 min-h-0">
                  <TerminalPanel onPtyId={m.setPtyId} />
                </div>
              </div>
            </div>
          </Show>
          {/* Keyed: each pushed video is a new player, never the previous one moved. */}
          <Show when={m.stepVideo()} keyed>
            {(video) => <StepVideoLayer video={video} rightOffset={rightOffset(mode())} />}
          </Show>
          <NoticeToast notice={m.toast()} />
        </div>
      </div>
    </div>
  );
}

// The classroom state that the instructor's broadcast actions drive. The page keeps one instance
// (./page-classroom-state.ts), never reset, which the live classroom and the recording replay share.
//
// Observers are notified only when a value changes: a text set to the text it already holds
// notifies nobody, while a new record always notifies, even when its contents equal the old one's
// (Solid's default identity comparison gives exactly that).
import { createSignal, type Accessor } from "solid-js";
import { readBroadcastAction, type BroadcastAction } from "../../model/records";
import { noticeFor, noticeLifetimeMs, type ClassroomNotice } from "./instructor-notice";

export interface SnippetState {
  code: string;
  language: string;
}

export interface StepVideoState {
  url: string;
  /** "full", or any other value for the small corner player. */
  placement: string;
  title: string | null;
}

export interface ResourceLink {
  label: string;
  url: string;
}

export interface ClassroomState {
  /** A layout mode, or whatever text a "layout" action carried (views treat unknown modes themselves). */
  layoutMode: Accessor<string>;
  codeSnippet: Accessor<SnippetState | null>;
  stepVideo: Accessor<StepVideoState | null>;
  actionCursor: Accessor<string | null>;
  setLayoutMode(mode: string): void;
  setCodeSnippet(snippet: SnippetState | null): void;
  setStepVideo(video: StepVideoState | null): void;

  // Recorded for completeness; no view needs them to follow the class.
  slideIndex: Accessor<number>;
  slideStepId: Accessor<string>;
  /** Set by the first "pause" action and never cleared by any action. */
  paused: Accessor<boolean>;
  pauseMessage: Accessor<string>;
  /** Every "resource" action's link, oldest first. */
  resources: Accessor<readonly ResourceLink[]>;
  /** The instructor notice showing, or null (see ./instructor-notice.ts). */
  notice: Accessor<ClassroomNotice | null>;

  /** Applies one broadcast action or timeline entry; never throws, whatever the record holds. */
  applyBroadcastAction(action: BroadcastAction): void;
}

export function createClassroomState(): ClassroomState {
  const [layoutMode, setLayout] = createSignal<string>("lesson_view");
  const [codeSnippet, setSnippet] = createSignal<SnippetState | null>(null);
  const [stepVideo, setVideo] = createSignal<StepVideoState | null>(null);
  const [actionCursor, setActionCursor] = createSignal<string | null>(null);
  const [slideIndex, setSlideIndex] = createSignal(0);
  const [slideStepId, setSlideStepId] = createSignal("");
  const [paused, setPaused] = createSignal(false);
  const [pauseMessage, setPauseMessage] = createSignal("");
  const [resources, setResources] = createSignal<readonly ResourceLink[]>([]);
  const [notice, setNotice] = createSignal<ClassroomNotice | null>(null);

  // Each notice has its own timer, which clears whatever notice is showing when it fires, even a
  // newer one. The timers are never cancelled: the state lives as long as the page.
  function showNotice(next: ClassroomNotice): void {
    setNotice(next);
    setTimeout(() => setNotice(null), noticeLifetimeMs(next.kind));
  }

  function applyBroadcastAction(raw: BroadcastAction): void {
    // Read again: a caller may hand over a stored value as it came from the database.
    const a = readBroadcastAction(raw);
    if (!a) return;
    if (a.cursor) setActionCursor(a.cursor);
    switch (a.action) {
      case "layout":
        // An action without a mode has nothing to switch to; the layout stays.
        if (a.mode !== undefined) setLayout(a.mode);
        break;
      case "code_snippet":
        setSnippet({ code: a.code ?? "", language: a.language ?? "" });
        break;
      case "step_video":
        setVideo(a.url ? { url: a.url, placement: a.placement ?? "full", title: a.title ?? null } : null);
        break;
      case "slide":
        if (a.slide !== undefined) setSlideIndex(a.slide);
        if (a.step_id !== undefined) setSlideStepId(a.step_id);
        break;
      case "pause":
        setPaused(true);
        setPauseMessage(a.message ?? "");
        break;
      case "resource":
        setResources((list) => [...list, { label: a.label ?? "", url: a.url ?? "" }]);
        break;
      default:
        // "browser" and "terminal" only give a notice: nothing is ever opened or run.
        // "navigate_lesson" and unknown kinds change nothing beyond the cursor.
        break;
    }
    // Set after the change it speaks of, so observers see the change first.
    const next = noticeFor(a);
    if (next) showNotice(next);
  }

  return {
    layoutMode,
    codeSnippet,
    stepVideo,
    actionCursor,
    setLayoutMode: (mode) => setLayout(mode),
    setCodeSnippet: (snippet) => setSnippet(snippet),
    setStepVideo: (video) => setVideo(video),
    slideIndex,
    slideStepId,
    paused,
    pauseMessage,
    resources,
    notice,
    applyBroadcastAction,
  };
}

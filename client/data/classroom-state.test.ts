import { createComputed, createRoot } from "solid-js";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { createClassroomState, type ClassroomState } from "./classroom-state";
import type { BroadcastAction } from "../../model/records";

let state: ClassroomState;
let disposeRoot: () => void;

beforeEach(() => {
  vi.useFakeTimers();
  state = createClassroomState();
});
afterEach(() => {
  disposeRoot?.();
  vi.useRealTimers();
});

/** Counts how often observers of each value are notified (the first run at subscription is not counted). */
function observe(s: ClassroomState) {
  const counts = { layoutMode: -1, codeSnippet: -1, stepVideo: -1, actionCursor: -1 };
  createRoot((dispose) => {
    disposeRoot = dispose;
    for (const key of Object.keys(counts) as (keyof typeof counts)[])
      createComputed(() => {
        s[key]();
        counts[key]++;
      });
  });
  return counts;
}

function snapshot(s: ClassroomState) {
  return {
    layoutMode: s.layoutMode(),
    codeSnippet: s.codeSnippet(),
    stepVideo: s.stepVideo(),
    actionCursor: s.actionCursor(),
    slideIndex: s.slideIndex(),
    slideStepId: s.slideStepId(),
    paused: s.paused(),
    pauseMessage: s.pauseMessage(),
    resources: s.resources(),
    notice: s.notice(),
  };
}

const initial = snapshot(createClassroomState());

describe("applyBroadcastAction", () => {
  it("starts from the initial values", () => {
    expect(initial).toEqual({
      layoutMode: "lesson_view",
      codeSnippet: null,
      stepVideo: null,
      actionCursor: null,
      slideIndex: 0,
      slideStepId: "",
      paused: false,
      pauseMessage: "",
      resources: [],
      notice: null,
    });
  });

  it.each<{ name: string; action: Record<string, unknown>; changes: Partial<typeof initial> }>([
    { name: "layout", action: { action: "layout", mode: "focus_terminal", cursor: "c.0.1.2" }, changes: { layoutMode: "focus_terminal", actionCursor: "c.0.1.2" } },
    { name: "layout with an unknown mode, unchecked", action: { action: "layout", mode: "wall_of_text" }, changes: { layoutMode: "wall_of_text" } },
    { name: "layout without a mode", action: { action: "layout", mode: { value: "vibe_coding" } }, changes: {} },
    {
      name: "code_snippet",
      action: { action: "code_snippet", code: "print(1)", language: "python" },
      changes: { codeSnippet: { code: "print(1)", language: "python" }, notice: { kind: "code", text: "Instructor pushed a python snippet" } },
    },
    {
      name: "step_video with every field",
      action: { action: "step_video", url: "abcdefghijk", placement: "corner", title: "Intro" },
      changes: { stepVideo: { url: "abcdefghijk", placement: "corner", title: "Intro" } },
    },
    {
      name: "step_video without placement or title",
      action: { action: "step_video", url: "https://example.com/v.mp4" },
      changes: { stepVideo: { url: "https://example.com/v.mp4", placement: "full", title: null } },
    },
    { name: "step_video without url", action: { action: "step_video", placement: "full" }, changes: {} },
    { name: "slide", action: { action: "slide", slide: 4, step_id: "s3", cursor: "c.1.3.0" }, changes: { slideIndex: 4, slideStepId: "s3", actionCursor: "c.1.3.0" } },
    { name: "slide with its index as text", action: { action: "slide", slide: "2" }, changes: { slideIndex: 2 } },
    { name: "pause", action: { action: "pause", message: "Back in 5" }, changes: { paused: true, pauseMessage: "Back in 5" } },
    { name: "pause without message", action: { action: "pause" }, changes: { paused: true } },
    {
      name: "resource",
      action: { action: "resource", label: "Docs", url: "https://docs.example.com" },
      changes: { resources: [{ label: "Docs", url: "https://docs.example.com" }], notice: { kind: "resource", text: "New resource: Docs" } },
    },
    { name: "browser", action: { action: "browser", url: "https://example.com" }, changes: { notice: { kind: "browser", text: "Open: https://example.com" } } },
    { name: "terminal", action: { action: "terminal", command: "rm -rf ~" }, changes: { notice: { kind: "terminal", text: "Run: rm -rf ~" } } },
    { name: "terminal without a command", action: { action: "terminal", command: "" }, changes: {} },
    { name: "navigate_lesson", action: { action: "navigate_lesson", lessonId: "l2", cursor: "c.2.0.0" }, changes: { actionCursor: "c.2.0.0" } },
    { name: "an unknown kind with a cursor", action: { action: "confetti", mode: "focus_terminal", code: "x", url: "u", cursor: "c.3.1.0" }, changes: { actionCursor: "c.3.1.0" } },
    { name: "no kind at all, with a cursor", action: { cursor: "c.0.2.0" }, changes: { actionCursor: "c.0.2.0" } },
    { name: "an empty cursor", action: { action: "pause", cursor: "" }, changes: { paused: true } },
    { name: "fields of the wrong type", action: { action: "code_snippet", code: ["x"], language: { a: 1 }, cursor: false }, changes: { codeSnippet: { code: "", language: "" }, notice: { kind: "code", text: "Instructor pushed a snippet" } } },
  ])("$name", ({ action, changes }) => {
    state.applyBroadcastAction(action as unknown as BroadcastAction);
    expect(snapshot(state)).toEqual({ ...initial, ...changes });
  });

  it.each([null, undefined, "layout", 7, ["layout"]])("ignores a value that is not a record: %j", (value) => {
    expect(() => state.applyBroadcastAction(value as unknown as BroadcastAction)).not.toThrow();
    expect(snapshot(state)).toEqual(initial);
  });

  it("a step_video without url clears the video shown", () => {
    state.applyBroadcastAction({ action: "step_video", url: "abcdefghijk" });
    state.applyBroadcastAction({ action: "step_video", url: "" });
    expect(state.stepVideo()).toBeNull();
  });

  it("resources accumulate; a pause stays after later actions", () => {
    state.applyBroadcastAction({ action: "pause", message: "brb" });
    state.applyBroadcastAction({ action: "resource", label: "A", url: "a" });
    state.applyBroadcastAction({ action: "resource", url: "b" });
    state.applyBroadcastAction({ action: "layout", mode: "vibe_coding" });
    expect(state.resources()).toEqual([{ label: "A", url: "a" }, { label: "", url: "b" }]);
    expect(state.paused()).toBe(true);
  });
});

describe("notifications", () => {
  it("a new record always notifies, an equal text notifies nobody", () => {
    const counts = observe(state);
    const snippet = { action: "code_snippet", code: "x = 1", language: "python", cursor: "c.0.0.1" };
    state.applyBroadcastAction(snippet);
    state.applyBroadcastAction(snippet);
    state.applyBroadcastAction({ action: "layout", mode: "focus_terminal", cursor: "c.0.0.1" });
    state.applyBroadcastAction({ action: "layout", mode: "focus_terminal", cursor: "c.0.0.1" });
    state.applyBroadcastAction({ action: "step_video", url: "v" });
    state.applyBroadcastAction({ action: "step_video", url: "v" });
    expect(counts).toEqual({ codeSnippet: 2, layoutMode: 1, actionCursor: 1, stepVideo: 2 });
  });

  it("the setters follow the same rule; clearing what is already none notifies nobody", () => {
    const counts = observe(state);
    state.setLayoutMode("lesson_view");
    state.setCodeSnippet(null);
    state.setStepVideo(null);
    expect(counts).toEqual({ layoutMode: 0, codeSnippet: 0, stepVideo: 0, actionCursor: 0 });
    state.setLayoutMode("vibe_coding");
    state.setCodeSnippet({ code: "", language: "" });
    state.setCodeSnippet({ code: "", language: "" });
    state.setStepVideo({ url: "v", placement: "full", title: null });
    state.setStepVideo(null);
    expect(counts).toEqual({ layoutMode: 1, codeSnippet: 2, stepVideo: 2, actionCursor: 0 });
    expect(state.codeSnippet()).toEqual({ code: "", language: "" });
  });
});

describe("notices", () => {
  it.each([
    { action: { action: "resource", label: "Docs", url: "u" }, ms: 5_000 },
    { action: { action: "browser", url: "u" }, ms: 5_000 },
    { action: { action: "code_snippet", code: "", language: "js" }, ms: 5_000 },
    { action: { action: "terminal", command: "ls" }, ms: 8_000 },
  ])("a $action.action notice clears after $ms ms", ({ action, ms }) => {
    state.applyBroadcastAction(action);
    vi.advanceTimersByTime(ms - 1);
    expect(state.notice()).not.toBeNull();
    vi.advanceTimersByTime(1);
    expect(state.notice()).toBeNull();
  });

  it("each notice's own timer clears whatever notice is current", () => {
    state.applyBroadcastAction({ action: "terminal", command: "ls" }); // clears at 8 s
    vi.advanceTimersByTime(4_000);
    state.applyBroadcastAction({ action: "browser", url: "u" }); // clears at 9 s
    expect(state.notice()).toEqual({ kind: "browser", text: "Open: u" });
    vi.advanceTimersByTime(4_000); // 8 s: the terminal notice's timer clears the browser notice
    expect(state.notice()).toBeNull();
    vi.advanceTimersByTime(500);
    state.applyBroadcastAction({ action: "resource", label: "R" }); // clears at 13.5 s
    vi.advanceTimersByTime(500); // 9 s: the browser notice's timer clears the resource notice
    expect(state.notice()).toBeNull();
  });

  it("actions without a notice leave the current one alone", () => {
    state.applyBroadcastAction({ action: "browser", url: "u" });
    for (const action of ["layout", "pause", "slide", "step_video", "navigate_lesson", "unknown"]) state.applyBroadcastAction({ action });
    state.applyBroadcastAction({ action: "terminal" });
    expect(state.notice()).toEqual({ kind: "browser", text: "Open: u" });
  });
});

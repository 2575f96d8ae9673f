// The live classroom's layout: the instructor's three modes and what each places, the sizes the
// layers share, and the font size the student chooses for the lesson plan and the step card.
import type { IconName } from "../../components/Icon";

export const HEADER_HEIGHT = 52;
export const STREAM_THUMB_WIDTH = 260;
/** 16:9 of the thumbnail width, to the nearest whole pixel. */
export const STREAM_THUMB_HEIGHT = Math.round((STREAM_THUMB_WIDTH * 9) / 16);
export const STEP_GUIDE_WIDTH = 420;

export const LAYOUT_MODES: readonly { mode: string; label: string; icon: IconName }[] = [
  { mode: "vibe_coding", label: "Stream", icon: "maximize-2" },
  { mode: "lesson_view", label: "Lesson", icon: "book-open" },
  { mode: "focus_terminal", label: "Terminal", icon: "terminal" },
];

export function isStreamMode(mode: string): boolean {
  return mode === "vibe_coding";
}

/**
 * The columns of the workspace under the header: none in Stream mode (the stream fills the area);
 * the stream slot, lesson plan and step guide beside the terminal in Lesson mode; the slot over an
 * empty column beside the terminal in Terminal mode; the terminal alone for any other value.
 */
export type Workspace = "none" | "lesson" | "terminal" | "terminal-only";

export function workspaceOf(mode: string): Workspace {
  switch (mode) {
    case "vibe_coding":
      return "none";
    case "lesson_view":
      return "lesson";
    case "focus_terminal":
      return "terminal";
    default:
      return "terminal-only";
  }
}

/** The width of the columns beside the terminal column, which keep their size whatever the window's. */
export function fixedColumnsWidth(workspace: Workspace): number {
  switch (workspace) {
    case "lesson":
      return STREAM_THUMB_WIDTH + STEP_GUIDE_WIDTH;
    case "terminal":
      return STREAM_THUMB_WIDTH;
    default:
      return 0;
  }
}

/** Distance of the small step video from the right edge. */
export function rightOffset(mode: string): number {
  return isStreamMode(mode) ? 20 : 400;
}

export const FONT_MIN = 10;
export const FONT_MAX = 24;
export const FONT_STEP = 2;
export const FONT_DEFAULT = 14;

export function largerFont(size: number): number {
  return Math.min(FONT_MAX, size + FONT_STEP);
}

export function smallerFont(size: number): number {
  return Math.max(FONT_MIN, size - FONT_STEP);
}

/** The lesson plan and step card are drawn at this scale. */
export function zoomFactor(size: number): number {
  return size / FONT_DEFAULT;
}

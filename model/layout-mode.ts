// The classroom layouts an instructor switches between, by their stored names.
export type LayoutMode = "vibe_coding" | "lesson_view" | "focus_terminal";

// The broadcast actions the console sends, one record per kind, with exactly the fields the
// students' clients read for that kind.

import type { BroadcastAction } from "../../model/records.ts";
import type { LayoutMode } from "../../model/layout-mode.ts";
import type { VideoPlacement } from "./arguments.ts";
import type { SnippetLanguage } from "./languages.ts";

export const layoutAction = (mode: LayoutMode): BroadcastAction => ({ action: "layout", mode });

export const snippetAction = (code: string, language: SnippetLanguage): BroadcastAction => ({ action: "code_snippet", code, language });

export function videoAction(url: string, placement: VideoPlacement, title?: string): BroadcastAction {
  return title === undefined ? { action: "step_video", url, placement } : { action: "step_video", url, placement, title };
}

/** A step-video action without an address takes the video away. */
export const clearVideoAction = (): BroadcastAction => ({ action: "step_video" });

export const terminalAction = (command: string): BroadcastAction => ({ action: "terminal", command });

export const resourceAction = (label: string, url: string): BroadcastAction => ({ action: "resource", label, url });

export const browserAction = (url: string): BroadcastAction => ({ action: "browser", url });

export const pauseAction = (message: string): BroadcastAction => ({ action: "pause", message });

// The chat width the student chose, kept in local storage between starts of the program and shared
// by both course views.
import { createSignal, type Accessor } from "solid-js";
import { CHAT_WIDTH_KEY, clampChatWidth, storedChatWidth } from "./chat-width";

export interface ChatWidthStore {
  chosen: Accessor<number>;
  /** Shows `width` at once without keeping it (while the handle is dragged). */
  preview(width: number): void;
  /** Takes `width` and keeps it. */
  choose(width: number): void;
}

export function createChatWidthStore(storage: Pick<Storage, "getItem" | "setItem">): ChatWidthStore {
  const [chosen, setChosen] = createSignal(storedChatWidth(readStored(storage)));
  return {
    chosen,
    preview: (width) => setChosen(clampChatWidth(width)),
    choose(width) {
      const kept = clampChatWidth(width);
      setChosen(kept);
      try {
        storage.setItem(CHAT_WIDTH_KEY, String(kept));
      } catch {
        // Storage can be unavailable; the width then lasts until the program closes.
      }
    },
  };
}

function readStored(storage: Pick<Storage, "getItem">): string | null {
  try {
    return storage.getItem(CHAT_WIDTH_KEY);
  } catch {
    return null;
  }
}

/** The page's one store, on its local storage (`qlm_chat_width`). */
export const chatWidth = createChatWidthStore(localStorage);

// How wide the open chat is: the student's chosen width where the view has room for it beside the
// column it shares its place with (the terminal, or the stream), narrower where that column would
// fall below its own minimum, and over the whole of that place where the two cannot both fit. The
// student changes the width with the handle at the chat's left edge, by pointer or by keys.

/** The width the chat opens at before the student has chosen one. */
export const CHAT_DEFAULT_WIDTH = 340;
export const CHAT_MIN_WIDTH = 300;
export const CHAT_MAX_WIDTH = 720;
/** What the column beside the chat keeps at least (the terminal, about 36 columns of text). */
export const SHARED_MIN_WIDTH = 300;
/** Local storage key of the chosen width, in whole pixels. */
export const CHAT_WIDTH_KEY = "qlm_chat_width";
/** How far one arrow key moves the handle; with Shift, four times as far. */
export const CHAT_WIDTH_STEP = 16;

export function clampChatWidth(width: number): number {
  return Math.round(Math.min(CHAT_MAX_WIDTH, Math.max(CHAT_MIN_WIDTH, width)));
}

/** The stored width, or the default when nothing usable is stored. */
export function storedChatWidth(text: string | null): number {
  if (text === null || !/^\d{1,5}$/.test(text.trim())) return CHAT_DEFAULT_WIDTH;
  return clampChatWidth(Number(text));
}

export interface ChatPlacement {
  /** The chat's width in px. */
  width: number;
  /** The chat lies over the whole shared place, whose column is hidden meanwhile. */
  over: boolean;
}

/**
 * Where the open chat goes in a place `room` px wide that it shares with one column (null while
 * the place has not been measured), given the student's chosen width.
 */
export function chatPlacement(room: number | null, chosen: number): ChatPlacement {
  const wanted = clampChatWidth(chosen);
  if (room === null || room - wanted >= SHARED_MIN_WIDTH) return { width: wanted, over: false };
  if (room - CHAT_MIN_WIDTH >= SHARED_MIN_WIDTH) return { width: room - SHARED_MIN_WIDTH, over: false };
  return { width: Math.max(0, Math.floor(room)), over: true };
}

/** The widths the handle can reach in a place `room` px wide; null when the chat lies over it all. */
export function chatWidthLimits(room: number | null): { min: number; max: number } | null {
  if (room === null) return { min: CHAT_MIN_WIDTH, max: CHAT_MAX_WIDTH };
  if (room - CHAT_MIN_WIDTH < SHARED_MIN_WIDTH) return null;
  return { min: CHAT_MIN_WIDTH, max: Math.min(CHAT_MAX_WIDTH, Math.floor(room - SHARED_MIN_WIDTH)) };
}

/**
 * The width after a key on the handle, which sits at the chat's left edge: Left widens, Right
 * narrows (Shift for bigger steps), Home and End go to the narrowest and widest; null for any other key.
 */
export function chatWidthAfterKey(
  key: { key: string; shiftKey?: boolean },
  width: number,
  limits: { min: number; max: number },
): number | null {
  const step = CHAT_WIDTH_STEP * (key.shiftKey ? 4 : 1);
  const within = (value: number) => Math.min(limits.max, Math.max(limits.min, value));
  switch (key.key) {
    case "ArrowLeft":
      return within(width + step);
    case "ArrowRight":
      return within(width - step);
    case "Home":
      return limits.min;
    case "End":
      return limits.max;
    default:
      return null;
  }
}

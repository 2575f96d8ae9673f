// The terminal's zoom: a font size between 8 and 32 px, one pixel a step, kept in local storage so
// that it outlasts a restart.

export const DEFAULT_FONT_SIZE = 13;
export const MIN_FONT_SIZE = 8;
export const MAX_FONT_SIZE = 32;
export const FONT_SIZE_STORAGE_KEY = "qlm_terminal_font_size";

export type ZoomStep = "zoom-in" | "zoom-out" | "zoom-reset";

/** The size after one zoom step, held within the bounds. */
export function zoomedFontSize(current: number, step: ZoomStep): number {
  if (step === "zoom-reset") return DEFAULT_FONT_SIZE;
  return Math.min(MAX_FONT_SIZE, Math.max(MIN_FONT_SIZE, current + (step === "zoom-in" ? 1 : -1)));
}

/** The size a stored text stands for; anything but a whole number within the bounds is the default. */
export function storedFontSize(stored: string | null): number {
  if (stored === null || !/^\d{1,2}$/.test(stored)) return DEFAULT_FONT_SIZE;
  const size = Number(stored);
  return size >= MIN_FONT_SIZE && size <= MAX_FONT_SIZE ? size : DEFAULT_FONT_SIZE;
}

export function loadFontSize(storage: Pick<Storage, "getItem"> | undefined = globalThis.localStorage): number {
  try {
    return storedFontSize(storage?.getItem(FONT_SIZE_STORAGE_KEY) ?? null);
  } catch {
    return DEFAULT_FONT_SIZE;
  }
}

export function saveFontSize(size: number, storage: Pick<Storage, "setItem"> | undefined = globalThis.localStorage): void {
  try {
    storage?.setItem(FONT_SIZE_STORAGE_KEY, String(size));
  } catch {
    // A full or refused storage keeps the size for this run only.
  }
}

// The colour theme: reactive state, applied as `data-theme` on the document's root element and
// stored in local storage only once the student toggles it.
import { createSignal, type Accessor } from "solid-js";
import { THEME_STORAGE_KEY, oppositeTheme, themeFromStored, type Theme } from "./theme-rule";

export type { Theme } from "./theme-rule";

export interface ThemeStore {
  theme: Accessor<Theme>;
  /** Writes the current theme to the root element's `data-theme`. */
  applyTheme(): void;
  toggleTheme(): void;
}

export function createThemeStore(
  storage: Pick<Storage, "getItem" | "setItem">,
  root: HTMLElement,
): ThemeStore {
  const [theme, setTheme] = createSignal<Theme>(themeFromStored(readStored(storage)));

  const applyTheme = () => root.setAttribute("data-theme", theme());

  const toggleTheme = () => {
    const next = oppositeTheme(theme());
    setTheme(next);
    storage.setItem(THEME_STORAGE_KEY, next);
    applyTheme();
  };

  return { theme, applyTheme, toggleTheme };
}

function readStored(storage: Pick<Storage, "getItem">): string | null {
  try {
    return storage.getItem(THEME_STORAGE_KEY);
  } catch {
    // Storage can be unavailable (disabled or broken); the page then starts dark.
    return null;
  }
}

const themeStore = createThemeStore(localStorage, document.documentElement);

/** Current theme, "dark" or "light"; reactive. */
export const theme = themeStore.theme;
/** Flips the theme, stores it under `qlm_theme` and applies it. */
export const toggleTheme = themeStore.toggleTheme;
export const applyTheme = themeStore.applyTheme;

// The theme's storage rule, kept free of the DOM so it can be checked on its own.

export type Theme = "dark" | "light";

export const THEME_STORAGE_KEY = "qlm_theme";

/** Only the exact texts "light" and "dark" count; anything else (absent, "", "Light") is dark. */
export function themeFromStored(value: string | null | undefined): Theme {
  return value === "light" || value === "dark" ? value : "dark";
}

export function oppositeTheme(current: Theme): Theme {
  return current === "dark" ? "light" : "dark";
}

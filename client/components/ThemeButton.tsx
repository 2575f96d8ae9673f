// The theme toggle the lobby and the two course views share: "sun" while dark, "moon" while light.
import type { JSX } from "solid-js";
import { theme, toggleTheme } from "../page/theme";
import { Icon } from "./Icon";

export interface ThemeButtonProps {
  iconSize?: number;
  /** Classes over the 32-pixel outlined icon button (another size, a fill). */
  class?: string;
}

export function themeButtonLabel(current: "dark" | "light"): string {
  return current === "dark" ? "Switch to light mode" : "Switch to dark mode";
}

export function ThemeButton(props: ThemeButtonProps): JSX.Element {
  return (
    <button
      type="button"
      class={`icon-button hover-fg transition-colors ${props.class ?? ""}`}
      title={themeButtonLabel(theme())}
      aria-label={themeButtonLabel(theme())}
      onClick={() => toggleTheme()}
    >
      <Icon name={theme() === "dark" ? "sun" : "moon"} size={props.iconSize ?? 14} />
    </button>
  );
}

// The theme toggle the lobby and the two course views share: "sun" while dark, "moon" while light.
import { createSignal, type JSX } from "solid-js";
import { theme, toggleTheme } from "../page/theme";
import { Icon } from "./Icon";

export interface ThemeButtonProps {
  /** Width and height in pixels. */
  size?: number;
  iconSize?: number;
  /** Background; none by default. */
  fill?: string;
  style?: JSX.CSSProperties;
}

export function themeButtonLabel(current: "dark" | "light"): string {
  return current === "dark" ? "Switch to light mode" : "Switch to dark mode";
}

export function ThemeButton(props: ThemeButtonProps): JSX.Element {
  const [hovered, setHovered] = createSignal(false);
  return (
    <button
      type="button"
      class="flex items-center justify-center flex-shrink-0 cursor-pointer transition-colors"
      title={themeButtonLabel(theme())}
      aria-label={themeButtonLabel(theme())}
      onClick={() => toggleTheme()}
      onMouseEnter={() => setHovered(true)}
      onMouseLeave={() => setHovered(false)}
      style={{
        width: `${props.size ?? 32}px`,
        height: `${props.size ?? 32}px`,
        border: "1px solid var(--color-border)",
        "border-radius": "8px",
        background: props.fill ?? "none",
        color: hovered() ? "var(--color-fg)" : "var(--color-fg-muted)",
        ...props.style,
      }}
    >
      <Icon name={theme() === "dark" ? "sun" : "moon"} size={props.iconSize ?? 14} />
    </button>
  );
}

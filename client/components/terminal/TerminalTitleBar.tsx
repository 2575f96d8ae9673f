// The bar both course views place directly above the terminal panel.
import type { JSX } from "solid-js";
import { Icon } from "../Icon";
import { LEAVE_TERMINAL_DESCRIPTION } from "./terminal-text";

export function TerminalTitleBar(): JSX.Element {
  return (
    <div
      title={LEAVE_TERMINAL_DESCRIPTION}
      class="flex items-center flex-shrink-0"
      style={{
        gap: "8px",
        padding: "8px 12px",
        background: "var(--color-surface)",
        "border-bottom": "1px solid var(--color-border)",
      }}
    >
      <Icon name="terminal" size={13} color="var(--color-teal)" />
      <span role="heading" aria-level={2} style={{ "font-size": "12px", "font-weight": 600, color: "var(--color-fg)" }}>
        Terminal
      </span>
      <span style={{ "font-size": "10px", color: "var(--color-fg-muted)" }}>Your local machine</span>
    </div>
  );
}

// The bar both course views place directly above the terminal panel.
import type { JSX } from "solid-js";
import { Icon } from "../Icon";
import { LEAVE_TERMINAL_DESCRIPTION } from "./terminal-text";

export function TerminalTitleBar(): JSX.Element {
  return (
    <div
      title={LEAVE_TERMINAL_DESCRIPTION}
      class="terminal-title"
    >
      <Icon name="terminal" size={13} color="var(--color-teal)" />
      <span role="heading" aria-level={2} class="text-[12px] font-semibold fg">
        Terminal
      </span>
      <span class="text-[10px] fg-muted">Your local machine</span>
    </div>
  );
}

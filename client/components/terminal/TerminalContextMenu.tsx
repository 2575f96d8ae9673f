// The terminal's right-click menu: Copy, Paste, Select all, Clear and Find. Arrow keys move
// between the items, Enter chooses, Escape or a click elsewhere closes it.
import { For, onCleanup, onMount, type JSX } from "solid-js";

export interface ContextMenuItem {
  label: string;
  /** The keys that do the same, shown at the right. */
  keys?: string;
  disabled?: boolean;
  run(): void;
}

export interface TerminalContextMenuProps {
  /** Where the menu opens, relative to the panel. */
  x: number;
  y: number;
  items: ContextMenuItem[];
  onClose(): void;
}

export function TerminalContextMenu(props: TerminalContextMenuProps): JSX.Element {
  let menu!: HTMLDivElement;
  const buttons = () => [...menu.querySelectorAll<HTMLButtonElement>("button:not(:disabled)")];

  onMount(() => {
    buttons()[0]?.focus();
    const closeOnOutside = (event: PointerEvent) => {
      if (!menu.contains(event.target as Node)) props.onClose();
    };
    document.addEventListener("pointerdown", closeOnOutside, true);
    onCleanup(() => document.removeEventListener("pointerdown", closeOnOutside, true));
  });

  const onKeyDown = (event: KeyboardEvent) => {
    const all = buttons();
    const at = all.indexOf(document.activeElement as HTMLButtonElement);
    const moves: Record<string, number> = { ArrowDown: at + 1, ArrowUp: at - 1, Home: 0, End: all.length - 1 };
    if (event.key in moves) {
      event.preventDefault();
      all[(moves[event.key] + all.length) % all.length]?.focus();
    } else if (event.key === "Escape" || event.key === "Tab") {
      event.preventDefault();
      props.onClose();
    }
  };

  return (
    <div
      ref={menu}
      role="menu"
      aria-label="Terminal"
      onKeyDown={onKeyDown}
      onContextMenu={(event) => {
        event.preventDefault();
        event.stopPropagation();
      }}
      class="terminal-overlay terminal-menu"
      style={{ left: `${props.x}px`, top: `${props.y}px` }}
    >
      <For each={props.items}>
        {(item) => (
          <button
            type="button"
            role="menuitem"
            disabled={item.disabled}
            class="terminal-menu-item"
            onClick={() => {
              props.onClose();
              item.run();
            }}
          >
            <span>{item.label}</span>
            <span>{item.keys}</span>
          </button>
        )}
      </For>
    </div>
  );
}

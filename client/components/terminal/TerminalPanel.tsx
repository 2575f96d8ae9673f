// The student's real shell beside the lesson: one native terminal session for as long as the
// panel is on the page. The host view places the title bar above it.
import { createSignal, onCleanup, onMount, Show, type JSX } from "solid-js";
import { registerTerminal } from "./active-terminal";
import { loadFontSize, saveFontSize, zoomedFontSize } from "./font-size";
import { terminalKeyAction } from "./key-map";
import { openLinkOutside } from "./open-link";
import { TerminalContextMenu, type ContextMenuItem } from "./TerminalContextMenu";
import { copySelection, pasteClipboard } from "./terminal-clipboard";
import { TerminalFindBar } from "./TerminalFindBar";
import { openTerminalSession } from "./terminal-session";
import { LEAVE_TERMINAL_DESCRIPTION, LEAVE_TERMINAL_HINT } from "./terminal-text";
import { createXtermWidget, type XtermWidget } from "./xterm-widget";

export interface TerminalPanelProps {
  /** Receives the session id once the session has opened, and undefined when the panel closes. */
  onPtyId?: (id: number | undefined) => void;
}

let panelCount = 0;

export function TerminalPanel(props: TerminalPanelProps): JSX.Element {
  let container!: HTMLDivElement;
  let widget: XtermWidget | undefined;
  const descriptionId = `terminal-help-${++panelCount}`;
  const [findOpen, setFindOpen] = createSignal(false);
  const [menuAt, setMenuAt] = createSignal<{ x: number; y: number } | null>(null);
  const [hintShown, setHintShown] = createSignal(false);
  const [hasSelection, setHasSelection] = createSignal(false);

  const focusTerminal = () => widget?.terminal.focus();

  const closeFind = () => {
    widget?.search.clearDecorations();
    setFindOpen(false);
    focusTerminal();
  };

  const closeMenu = () => {
    setMenuAt(null);
    focusTerminal();
  };

  const zoom = (step: "zoom-in" | "zoom-out" | "zoom-reset") => {
    if (!widget) return;
    const size = zoomedFontSize(widget.terminal.options.fontSize ?? loadFontSize(), step);
    widget.setFontSize(size);
    saveFontSize(size);
  };

  const menuItems = (): ContextMenuItem[] => {
    const terminal = widget!.terminal;
    return [
      { label: "Copy", keys: "Ctrl+Shift+C", disabled: !hasSelection(), run: () => void copySelection(terminal).then(focusTerminal) },
      { label: "Paste", keys: "Ctrl+Shift+V", run: () => pasteClipboard(terminal) },
      { label: "Select all", run: () => (terminal.selectAll(), focusTerminal()) },
      { label: "Clear", run: () => (terminal.clear(), focusTerminal()) },
      { label: "Find", keys: "Ctrl+Shift+F", run: () => setFindOpen(true) },
    ];
  };

  onMount(() => {
    widget = createXtermWidget(container, {
      fontSize: loadFontSize(),
      onLink: (event, uri) => {
        if (event.ctrlKey || event.metaKey) openLinkOutside(uri);
      },
    });
    const terminal = widget.terminal;
    const [bracketedPaste, setBracketedPaste] = createSignal(false);
    terminal.onWriteParsed(() => setBracketedPaste(terminal.modes.bracketedPasteMode));
    terminal.onSelectionChange(() => setHasSelection(terminal.hasSelection()));

    // The panel's keys never reach the shell; region keys are left to the view's region navigation.
    terminal.attachCustomKeyEventHandler((event) => {
      const action = terminalKeyAction(event);
      if (action === "shell") {
        if (event.type === "keydown") setHintShown(false);
        return true;
      }
      if (event.type !== "keydown") return false;
      if (action === "next-region" || action === "previous-region") return false;
      event.preventDefault();
      if (action === "copy") void copySelection(terminal);
      else if (action === "paste") pasteClipboard(terminal);
      else if (action === "find") setFindOpen(true);
      else zoom(action);
      return false;
    });

    // Named for screen readers, with the way out; the hint line shows when the keyboard brings
    // the focus here, not a click.
    const input = terminal.textarea;
    if (input) {
      input.setAttribute("aria-label", "Terminal");
      input.setAttribute("aria-describedby", descriptionId);
      input.setAttribute("data-region-entry", "");
      let pointing = false;
      container.addEventListener(
        "pointerdown",
        () => {
          // Only the focus this press brings counts as pointed; the flag goes once the press is handled.
          pointing = true;
          setTimeout(() => (pointing = false), 0);
        },
        true,
      );
      input.addEventListener("focus", () => {
        setHintShown(!pointing);
        pointing = false;
      });
      input.addEventListener("blur", () => setHintShown(false));
    }

    const unregister = registerTerminal({
      paste: (text) => {
        terminal.paste(text);
        terminal.focus();
      },
      bracketedPaste,
      focus: () => terminal.focus(),
    });

    const session = openTerminalSession({ widget, onPtyId: (id) => props.onPtyId?.(id) });
    onCleanup(() => {
      unregister();
      session.close();
      widget = undefined;
    });
  });

  const onContextMenu = (event: MouseEvent) => {
    event.preventDefault();
    const box = (event.currentTarget as HTMLElement).getBoundingClientRect();
    setMenuAt({ x: Math.min(event.clientX - box.left, box.width - 190), y: Math.min(event.clientY - box.top, box.height - 170) });
  };

  return (
    <div class="relative size-full" onContextMenu={onContextMenu}>
      {/* Contained, so that the widget redrawing its rows many times a second never lays out the page. */}
      <div
        ref={container}
        class="terminal-panel size-full p-[4px] bg-(--color-term-bg) overflow-hidden contain-strict"
      />
      <span id={descriptionId} hidden>
        {LEAVE_TERMINAL_DESCRIPTION}
      </span>
      <Show when={hintShown() && !findOpen()}>
        <div class="terminal-overlay terminal-hint" aria-hidden="true">
          {LEAVE_TERMINAL_HINT}
        </div>
      </Show>
      <Show when={findOpen() && widget}>
        {(shown) => <TerminalFindBar search={shown().search} onClose={closeFind} />}
      </Show>
      <Show when={menuAt()}>
        {(at) => <TerminalContextMenu x={Math.max(at().x, 0)} y={Math.max(at().y, 0)} items={menuItems()} onClose={closeMenu} />}
      </Show>
    </div>
  );
}

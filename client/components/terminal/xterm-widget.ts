// The terminal widget behind the panel: xterm.js with its fit, search and web-links add-ons,
// attached to the container.
import { Terminal } from "@xterm/xterm";
import { FitAddon } from "@xterm/addon-fit";
import { SearchAddon } from "@xterm/addon-search";
import { WebLinksAddon } from "@xterm/addon-web-links";
import "@xterm/xterm/css/xterm.css";
import type { TerminalWidget } from "./terminal-widget";
import { TERMINAL_OPTIONS } from "./widget-options";

export interface XtermWidget extends TerminalWidget {
  readonly terminal: Terminal;
  readonly search: SearchAddon;
  /** Sets the font size and refits the grid, telling the shell its new size. */
  setFontSize(size: number): void;
}

export interface XtermWidgetOptions {
  fontSize: number;
  /** Called for a click on an address in the output, with the mouse event. */
  onLink(event: MouseEvent, uri: string): void;
}

// When to check the grid again after a font change (ms).
const FOLLOW_FONT_MS = [50, 150, 400, 1000, 2000];

/**
 * The widget keeps the links it found on the row under the pointer until the pointer moves to
 * another row (xtermjs/xterm.js#4323), so an address printed onto that row (say after `clear`)
 * would stay dead text however the pointer moves along it. Forgetting the row on new output makes
 * the next move look at the row again. The field is the widget's own: without it nothing changes.
 */
function forgetRowLinksOnOutput(terminal: Terminal): void {
  const linkifier = (terminal as unknown as { _core?: { linkifier?: { _activeLine?: number } } })._core?.linkifier;
  if (linkifier?._activeLine === undefined) return;
  terminal.onWriteParsed(() => {
    linkifier._activeLine = -1;
  });
}

/**
 * The widget hands a paste to the shell from its own paste listener but leaves the engine's
 * default action in place, which inserts the text into the widget's hidden input element as
 * well: for a 1 MB paste that editing held the page for about 8 s. Cancelling the default (in
 * the capture phase, so the widget's listener still runs) keeps the paste to the widget's path.
 */
function keepPastesOutOfTheInputElement(container: HTMLElement): void {
  container.addEventListener("paste", (event) => event.preventDefault(), true);
}

/** Creates the widget inside `container` and fits it once. */
export function createXtermWidget(container: HTMLElement, options: XtermWidgetOptions): XtermWidget {
  const terminal = new Terminal({
    ...TERMINAL_OPTIONS,
    fontSize: options.fontSize,
    theme: { ...TERMINAL_OPTIONS.theme },
    // The search add-on marks every match with decorations.
    allowProposedApi: true,
  });
  const fitAddon = new FitAddon();
  const search = new SearchAddon();
  terminal.loadAddon(fitAddon);
  terminal.loadAddon(search);
  terminal.loadAddon(new WebLinksAddon((event, uri) => options.onLink(event, uri)));
  terminal.open(container);
  keepPastesOutOfTheInputElement(container);
  forgetRowLinksOnOutput(terminal);
  fitAddon.fit();
  let sizeListener: (() => void) | undefined;
  let disposed = false;
  return {
    terminal,
    search,
    get cols() {
      return terminal.cols;
    },
    get rows() {
      return terminal.rows;
    },
    fit: () => fitAddon.fit(),
    write: (data, done) => terminal.write(data, done),
    onInput: (listener) => void terminal.onData(listener),
    watchSize(listener) {
      sizeListener = listener;
      const observer = new ResizeObserver(() => listener());
      observer.observe(container);
      return () => {
        sizeListener = undefined;
        observer.disconnect();
      };
    },
    setFontSize(size) {
      terminal.options.fontSize = size;
      // The container keeps its size, so no size notification comes: follow the new grid here.
      // The widget measures the new glyphs a little later, so look again a few times until then.
      const follow = () => {
        if (disposed) return;
        if (sizeListener) sizeListener();
        else fitAddon.fit();
      };
      const followIfChanged = () => {
        if (disposed) return;
        const proposed = fitAddon.proposeDimensions();
        if (proposed && (proposed.cols !== terminal.cols || proposed.rows !== terminal.rows)) follow();
      };
      follow();
      requestAnimationFrame(followIfChanged);
      for (const ms of FOLLOW_FONT_MS) setTimeout(followIfChanged, ms);
    },
    dispose() {
      disposed = true;
      terminal.dispose();
    },
  };
}

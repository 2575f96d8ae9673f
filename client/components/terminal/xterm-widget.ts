// The terminal widget behind the panel: xterm.js with its fit add-on, attached to the container.
import { Terminal } from "@xterm/xterm";
import { FitAddon } from "@xterm/addon-fit";
import "@xterm/xterm/css/xterm.css";
import type { TerminalWidget } from "./terminal-session";
import { TERMINAL_OPTIONS } from "./widget-options";

/** Creates the widget inside `container` and fits it once. */
export function createXtermWidget(container: HTMLElement): TerminalWidget {
  const terminal = new Terminal({ ...TERMINAL_OPTIONS, theme: { ...TERMINAL_OPTIONS.theme } });
  const fitAddon = new FitAddon();
  terminal.loadAddon(fitAddon);
  terminal.open(container);
  fitAddon.fit();
  return {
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
      const observer = new ResizeObserver(() => listener());
      observer.observe(container);
      return () => observer.disconnect();
    },
    dispose: () => terminal.dispose(),
  };
}

// What the terminal session asks of the widget that shows its output: the seam between the
// session's polling and feeding (tested with fakes) and xterm.js (xterm-widget.ts).

/** What the session needs of the terminal widget; created, attached and fitted by its owner. */
export interface TerminalWidget {
  readonly cols: number;
  readonly rows: number;
  /** Sizes the grid to the container. */
  fit(): void;
  /** Writes text with escape sequences; `done` runs once the widget has processed it. */
  write(data: string, done?: () => void): void;
  /** Sets the listener for what the widget emits as input (keys, pastes, terminal replies). */
  onInput(listener: (data: string) => void): void;
  /** Starts watching the container's size; the first call of `listener` comes at once. */
  watchSize(listener: () => void): () => void;
  dispose(): void;
}

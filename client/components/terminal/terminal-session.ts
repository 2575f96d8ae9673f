// The terminal panel's session, apart from the widget's own code: opens one native terminal
// session, pulls its output into the widget by polling, forwards input and size changes, and
// closes the session when the panel leaves the page.
//
// At most one read is outstanding, and no read goes out while the page holds as much as the
// widget should have ahead of it (widget-feed.ts, output-pace.ts): a program that prints without
// pause then waits on the native side's bounded buffer instead of piling its output up in the
// page, and what is left to show after Ctrl+C stays short. During such a flood the next read is
// sent as soon as a read returns, so the native side prepares the next chunk while the widget
// works. Input goes out in the order the widget emits it (input-queue.ts).
//
// Ctrl+C wins: a key that may interrupt is followed by a read at once, held back or not, and a
// read whose count of discards has risen tells that the terminal discarded the output it held
// for an interrupt; the page then drops what it read before and has not shown, as the terminal
// did, and the prompt comes next.
import { inDesktopHost, invoke } from "../../host/bridge";
import {
  delayAfterRead,
  ECHO_READ_MS,
  mayInterrupt,
  pollSoonerAfterInput,
  POLL_MIN_MS,
  readsAhead,
  type ReadOutcome,
} from "./poll-schedule";
import { InputQueue } from "./input-queue";
import { failedStartLines, OUTSIDE_HOST_NOTICE, sessionClosedLine } from "./terminal-text";
import type { TerminalWidget } from "./terminal-widget";
import { WidgetFeed } from "./widget-feed";

export interface TerminalSessionOptions {
  widget: TerminalWidget;
  /** Told the session id once the session has opened, and undefined when the panel closes. */
  onPtyId?: (id: number | undefined) => void;
}

export interface TerminalSession {
  /** Closes the session and disposes of the widget; runs once, later calls do nothing. */
  close(): void;
}

interface PtyReadResult {
  output?: unknown;
  running?: unknown;
  statusMessage?: unknown;
  discards?: unknown;
}

const ignore = () => undefined;

export function openTerminalSession({ widget, onPtyId }: TerminalSessionOptions): TerminalSession {
  let ptyId: number | undefined;
  let closed = false;
  let timer: ReturnType<typeof setTimeout> | undefined;
  let timerDueAt = 0;
  let delay = POLL_MIN_MS;
  let reading = false;
  let typedDuringRead = false;
  let lastInputAt = -Infinity;
  let heldForWidget = false;
  /** A key that may interrupt went out and no read has been sent since. */
  let interruptUnread = false;
  /** The session's count of discarded outputs as the last read told it. */
  let discards: number | undefined;
  const feed = new WidgetFeed(widget, () => {
    if (!heldForWidget || closed) return;
    heldForWidget = false;
    // At once, not through a timer: the read should be on its way while the widget works.
    cancelTimer();
    void poll();
  });
  const input = new InputQueue((data) => {
    if (ptyId !== undefined) void invoke("write_pty", { id: ptyId, data }).catch(ignore);
  });
  let stopWatchingSize: (() => void) | undefined;

  const kill = (id: number) => void invoke("kill_pty", { id }).catch(ignore);

  function cancelTimer(): void {
    if (timer !== undefined) clearTimeout(timer);
    timer = undefined;
  }

  function schedule(ms: number): void {
    cancelTimer();
    if (closed || ptyId === undefined) return;
    timerDueAt = Date.now() + ms;
    timer = setTimeout(poll, ms);
  }

  async function poll(): Promise<void> {
    timer = undefined;
    if (closed || ptyId === undefined || reading) {
      schedule(delay);
      return;
    }
    if (!feed.hasRoom() && !interruptUnread) {
      // The feed polls once the widget has caught up.
      heldForWidget = true;
      return;
    }
    reading = true;
    typedDuringRead = false;
    interruptUnread = false;
    heldForWidget = false;
    const id = ptyId;
    let outcome: ReadOutcome;
    let output = "";
    try {
      const result = await invoke<PtyReadResult>("read_pty", { id });
      if (closed) return;
      output = typeof result?.output === "string" ? result.output : "";
      const count = result?.discards;
      if (typeof count === "number") {
        if (discards !== undefined && count > discards) feed.dropHeld();
        discards = count;
      }
      if (result?.running === false) {
        feed.push(output);
        feed.push(sessionClosedLine(result.statusMessage));
        input.stop();
        ptyId = undefined;
        cancelTimer();
        kill(id);
        reading = false;
        return;
      }
      outcome = output !== "" ? "output" : "empty";
    } catch (failure) {
      if (closed) return;
      console.error("PTY read error:", failure);
      outcome = "failed";
    }
    delay = delayAfterRead(delay, outcome, typedDuringRead, Date.now() - lastInputAt < POLL_MIN_MS);
    reading = false;
    if (output === "") {
      schedule(delay);
      return;
    }
    feed.push(output);
    if (readsAhead(output.length) || interruptUnread) {
      cancelTimer();
      void poll();
    } else {
      schedule(delay);
    }
  }

  function sendInput(data: string): void {
    if (closed || ptyId === undefined) return;
    input.push(data);
    // The echo should show at once even after a quiet spell, when the next read is far off.
    delay = ECHO_READ_MS;
    lastInputAt = Date.now();
    if (reading) typedDuringRead = true;
    if (mayInterrupt(data)) {
      interruptUnread = true;
      if (!reading) {
        cancelTimer();
        void poll();
      }
      return;
    }
    if (heldForWidget) return;
    if (pollSoonerAfterInput(reading, timer === undefined ? null : timerDueAt - Date.now())) schedule(ECHO_READ_MS);
  }

  function followSize(): void {
    try {
      widget.fit();
      if (!closed && ptyId !== undefined) {
        void invoke("resize_pty", { id: ptyId, cols: widget.cols, rows: widget.rows }).catch(ignore);
      }
    } catch {
      // A size that cannot be followed leaves the grid as it was.
    }
  }

  async function start(): Promise<void> {
    try {
      const id = await invoke<number>("spawn_pty", { cols: widget.cols, rows: widget.rows });
      if (closed) {
        kill(id);
        return;
      }
      ptyId = id;
      onPtyId?.(id);
      schedule(POLL_MIN_MS);
      widget.onInput(sendInput);
      stopWatchingSize = widget.watchSize(followSize);
    } catch (failure) {
      if (!closed) widget.write(failedStartLines(failure));
      cancelTimer();
      if (ptyId !== undefined) kill(ptyId);
      ptyId = undefined;
      console.error("PTY spawn error:", failure);
    }
  }

  if (inDesktopHost()) {
    void start();
  } else {
    widget.write(OUTSIDE_HOST_NOTICE);
  }

  return {
    close() {
      if (closed) return;
      closed = true;
      cancelTimer();
      feed.dispose();
      input.stop();
      stopWatchingSize?.();
      stopWatchingSize = undefined;
      if (ptyId !== undefined) kill(ptyId);
      ptyId = undefined;
      onPtyId?.(undefined);
      widget.dispose();
    },
  };
}

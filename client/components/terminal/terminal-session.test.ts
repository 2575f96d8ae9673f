// @vitest-environment jsdom
// The panel's session against a fake host bridge object (the one the desktop host defines on the
// page, reached through the real bridge wrapper), a fake widget and fake timers.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { deferred, type Deferred } from "../../testing/deferred";
import type { HostBridge } from "../../host/bridge";
import { openTerminalSession } from "./terminal-session";
// The feed's next slice follows at once here: the fake widget finishes writes when told.
vi.mock("./next-task", () => ({ nextTask: (run: () => void) => run() }));
import type { TerminalWidget } from "./terminal-widget";

const YELLOW = "\x1b[33m";
const RED = "\x1b[31m";
const RESET = "\x1b[0m";

interface Call {
  command: string;
  args: Record<string, unknown>;
  at: number;
  answer: Deferred<unknown>;
}

/** The host's bridge object; every call waits until the test answers it, unless auto-answered. */
class FakeHost implements HostBridge {
  readonly window = "main";
  calls: Call[] = [];
  /** Answers read_pty at once with an empty read unless a test queues its own answers. */
  autoRead = true;
  invoke(command: string, args: Record<string, unknown>) {
    const answer = deferred<unknown>();
    this.calls.push({ command, args, at: Date.now(), answer });
    if (command !== "spawn_pty" && command !== "read_pty") answer.resolve(null);
    if (command === "read_pty" && this.autoRead) answer.resolve({ output: "", running: true, statusMessage: null });
    return answer.promise;
  }
  named(command: string) {
    return this.calls.filter((call) => call.command === command);
  }
  last(command: string) {
    const calls = this.named(command);
    return calls[calls.length - 1];
  }
}

class FakeWidget implements TerminalWidget {
  cols = 80;
  rows = 24;
  written: string[] = [];
  /** When set, writes wait for the test to finish them, as a busy widget would. */
  holdWrites = false;
  pendingWrites: (() => void)[] = [];
  input: ((data: string) => void) | undefined;
  sizeListener: (() => void) | undefined;
  watching = false;
  disposed = false;
  fits = 0;
  fit() {
    this.fits++;
  }
  write(data: string, done?: () => void) {
    // Empty writes (the feed's marks) show nothing.
    if (data !== "") this.written.push(data);
    if (this.holdWrites) this.pendingWrites.push(() => done?.());
    else done?.();
  }
  onInput(listener: (data: string) => void) {
    this.input = listener;
  }
  watchSize(listener: () => void) {
    this.sizeListener = listener;
    this.watching = true;
    listener();
    return () => {
      this.watching = false;
    };
  }
  dispose() {
    this.disposed = true;
  }
  type(data: string) {
    this.input?.(data);
  }
  get text() {
    return this.written.join("");
  }
}

let host: FakeHost;
let widget: FakeWidget;
let errors: unknown[][];

function inTheDesktopHost(present: boolean) {
  if (present) {
    window.__QLM_DESKTOP__ = true;
    window.__QLM_HOST__ = host;
  } else {
    delete window.__QLM_DESKTOP__;
    delete window.__QLM_HOST__;
  }
}

/** Opens a session and lets spawn_pty answer `id`. */
async function open(id = 7) {
  const ptyIds: (number | undefined)[] = [];
  const session = openTerminalSession({ widget, onPtyId: (value) => ptyIds.push(value) });
  host.last("spawn_pty").answer.resolve(id);
  await vi.advanceTimersByTimeAsync(0);
  return { session, ptyIds };
}

const flush = () => vi.advanceTimersByTimeAsync(0);

beforeEach(() => {
  vi.useFakeTimers({ now: 0 });
  host = new FakeHost();
  widget = new FakeWidget();
  inTheDesktopHost(true);
  errors = [];
  vi.spyOn(console, "error").mockImplementation((...args: unknown[]) => void errors.push(args));
});

afterEach(() => {
  inTheDesktopHost(false);
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe("opening", () => {
  it("outside the desktop host shows only the notice and sends nothing", async () => {
    inTheDesktopHost(false);
    const ptyIds: unknown[] = [];
    const session = openTerminalSession({ widget, onPtyId: (id) => ptyIds.push(id) });
    await vi.advanceTimersByTimeAsync(5_000);
    widget.type("ls\r");
    expect(widget.text).toBe(`\r\n${YELLOW}Terminal is only available in the desktop app.${RESET}\r\n`);
    expect(host.calls).toEqual([]);
    session.close();
    expect(host.calls).toEqual([]);
    expect(widget.disposed).toBe(true);
  });

  it("opens a session of the widget's size, reports it and follows the first size notification", async () => {
    widget.cols = 91;
    widget.rows = 33;
    const { ptyIds } = await open(7);
    expect(host.named("spawn_pty").map((call) => call.args)).toEqual([{ cols: 91, rows: 33 }]);
    expect(ptyIds).toEqual([7]);
    expect(widget.watching).toBe(true);
    expect(host.named("resize_pty").map((call) => call.args)).toEqual([{ id: 7, cols: 91, rows: 33 }]);

    widget.cols = 100;
    widget.sizeListener?.();
    expect(host.last("resize_pty").args).toEqual({ id: 7, cols: 100, rows: 33 });
    expect(widget.fits).toBe(2);
  });

  it.each([
    ["a native error text unchanged", "Failed to open PTY: out of descriptors", "Failed to open PTY: out of descriptors"],
    ["an object as JSON", { code: 7 }, '{"code":7}'],
  ])("a failed start shows %s in red, logs it and never retries", async (_name, failure, shown) => {
    const ptyIds: unknown[] = [];
    openTerminalSession({ widget, onPtyId: (id) => ptyIds.push(id) });
    host.last("spawn_pty").answer.reject(failure);
    await vi.advanceTimersByTimeAsync(5_000);
    expect(widget.text).toBe(`\r\n${RED}Failed to start terminal session.${RESET}\r\n${RED}${shown}${RESET}\r\n`);
    expect(errors).toEqual([["PTY spawn error:", failure]]);
    expect(host.calls.map((call) => call.command)).toEqual(["spawn_pty"]);
    expect(ptyIds).toEqual([]);
  });

  it("a session that opens after the panel closed is closed at once and never reported", async () => {
    const ptyIds: unknown[] = [];
    const session = openTerminalSession({ widget, onPtyId: (id) => ptyIds.push(id) });
    session.close();
    host.last("spawn_pty").answer.resolve(9);
    await vi.advanceTimersByTimeAsync(5_000);
    expect(ptyIds).toEqual([undefined]);
    expect(host.calls.map((call) => [call.command, call.args])).toEqual([
      ["spawn_pty", { cols: 80, rows: 24 }],
      ["kill_pty", { id: 9 }],
    ]);
  });
});

describe("polling", () => {
  const readGaps = () => {
    const reads = host.named("read_pty").map((call) => call.at);
    return reads.map((at, i) => at - (i === 0 ? 0 : reads[i - 1]));
  };

  it("polls an idle session after 33, 66, 132, 264 and then every 400 ms", async () => {
    await open();
    await vi.advanceTimersByTimeAsync(2_000);
    expect(readGaps()).toEqual([33, 66, 132, 264, 400, 400, 400]);
    expect(host.named("read_pty").every((call) => call.args.id === 7)).toBe(true);
  });

  it("writes output as received and comes back after 33 ms", async () => {
    await open();
    await vi.advanceTimersByTimeAsync(33 + 66 + 132);
    host.autoRead = false;
    await vi.advanceTimersByTimeAsync(264);
    host.last("read_pty").answer.resolve({ output: "\x1b[32mok\x1b[0m\r\n", running: true, statusMessage: null });
    host.autoRead = true;
    await vi.advanceTimersByTimeAsync(33 + 66);
    expect(widget.text).toBe("\x1b[32mok\x1b[0m\r\n");
    expect(readGaps()).toEqual([33, 66, 132, 264, 33, 66]);
  });

  const flood = { output: "y\r\n".repeat(30_000), running: true, statusMessage: null };

  /** Opens a session whose widget works only when told, and answers its first read with a flood. */
  async function startFlood() {
    await open();
    host.autoRead = false;
    widget.holdWrites = true;
    await vi.advanceTimersByTimeAsync(33);
    host.last("read_pty").answer.resolve(flood);
    await flush();
  }

  it("during a flood reads the next chunk at once, holds back while two wait, and reads again as the widget catches up", async () => {
    await startFlood();
    // The next chunk is asked for before the widget has worked on the first.
    expect(host.named("read_pty")).toHaveLength(2);
    expect(widget.written).toHaveLength(1);
    host.last("read_pty").answer.resolve(flood);
    await flush();
    widget.type("q");
    await vi.advanceTimersByTimeAsync(5_000);
    expect(host.named("read_pty")).toHaveLength(2);
    expect(host.last("write_pty").args).toEqual({ id: 7, data: "q" });

    // The widget works slice by slice; the held read goes out from its callback once what the
    // page holds is little enough, not after a timer.
    while (host.named("read_pty").length === 2 && widget.pendingWrites.length) widget.pendingWrites.shift()!();
    expect(host.named("read_pty")).toHaveLength(3);
    expect(widget.written.length).toBeGreaterThanOrEqual(2);
    host.last("read_pty").answer.resolve({ output: "", running: true, statusMessage: null });
    while (widget.pendingWrites.length) widget.pendingWrites.shift()!();
    await flush();
    expect(widget.text).toBe(flood.output + flood.output);
    expect(widget.written.every((slice) => slice.length < flood.output.length)).toBe(true);
  });

  describe("Ctrl+C during a flood", () => {
    const at = (discards: number, output: string) => ({ output, running: true, statusMessage: null, discards });

    it.each([
      ["the terminal discarded its output: what the page read before and holds is dropped", 1, false],
      ["the terminal kept it (its interrupt key is off): everything is shown", 0, true],
    ])("%s", async (_name, discardsAfter, keptAll) => {
      await open();
      host.autoRead = false;
      widget.holdWrites = true;
      await vi.advanceTimersByTimeAsync(33);
      host.last("read_pty").answer.resolve(at(0, flood.output));
      await flush();
      host.last("read_pty").answer.resolve(at(0, flood.output));
      await flush();
      expect(host.named("read_pty")).toHaveLength(2);

      // Held back for the widget, yet the key is followed by a read at once, after its write.
      widget.type("\x03");
      expect(host.calls.slice(-2).map((call) => call.command)).toEqual(["write_pty", "read_pty"]);
      host.last("read_pty").answer.resolve(at(discardsAfter, "^C\r\nqlm> "));
      await flush();
      const working = widget.written.join("");
      while (widget.pendingWrites.length) widget.pendingWrites.shift()!();
      await flush();
      if (keptAll) expect(widget.text).toBe(flood.output + flood.output + "^C\r\nqlm> ");
      else expect(widget.text).toBe(working + "^C\r\nqlm> ");
      expect(working.length).toBeLessThan(flood.output.length);
    });

    it("typed while a read is outstanding, the read after that goes out at once and tells", async () => {
      await startFlood();
      widget.type("\x03");
      expect(host.named("read_pty")).toHaveLength(2);
      host.last("read_pty").answer.resolve(at(0, flood.output));
      await flush();
      expect(host.named("read_pty")).toHaveLength(3);
      host.last("read_pty").answer.resolve(at(1, "qlm> "));
      await flush();
      while (widget.pendingWrites.length) widget.pendingWrites.shift()!();
      await flush();
      expect(widget.text.endsWith("y\r\nqlm> ")).toBe(true);
      expect(widget.text.length).toBeLessThan(flood.output.length + 5);
    });
  });

  it("a paste goes to the shell in pieces, and keys typed after it follow its last piece", async () => {
    await open();
    const paste = "\x1b[200~" + "line of a long paste\r".repeat(20_000) + "\x1b[201~";
    widget.type(paste);
    widget.type("\r");
    await vi.advanceTimersByTimeAsync(100);
    const sent = host.named("write_pty").map((call) => call.args.data as string);
    expect(sent.length).toBeGreaterThan(2);
    expect(sent.at(-1)).toBe("\r");
    expect(sent.join("")).toBe(paste + "\r");
  });

  it("never has two reads outstanding, and a slow read only delays the next", async () => {
    await open();
    host.autoRead = false;
    await vi.advanceTimersByTimeAsync(33);
    widget.type("a");
    await vi.advanceTimersByTimeAsync(5_000);
    expect(host.named("read_pty")).toHaveLength(1);
    // Keys typed while that read was out keep the next one quick though it came back empty.
    host.last("read_pty").answer.resolve({ output: "", running: true, statusMessage: null });
    await vi.advanceTimersByTimeAsync(33);
    expect(host.named("read_pty")).toHaveLength(2);
  });

  it("a failed read shows only in the console and the next comes after 400 ms", async () => {
    await open();
    host.autoRead = false;
    await vi.advanceTimersByTimeAsync(33);
    host.last("read_pty").answer.reject("PTY session 7 not found");
    await vi.advanceTimersByTimeAsync(399);
    expect(host.named("read_pty")).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(host.named("read_pty")).toHaveLength(2);
    expect(errors).toEqual([["PTY read error:", "PTY session 7 not found"]]);
    expect(widget.text).toBe("");
  });

  it("a key typed while idle brings the next read to 4 ms, steady typing cannot hold it back, and quiet doubles from there", async () => {
    await open();
    await vi.advanceTimersByTimeAsync(33 + 66 + 132 + 264 + 400 + 100);
    expect(host.named("read_pty")).toHaveLength(5);
    widget.type("l");
    expect(host.last("write_pty").args).toEqual({ id: 7, data: "l" });
    await vi.advanceTimersByTimeAsync(2);
    widget.type("s");
    await vi.advanceTimersByTimeAsync(2);
    expect(host.named("read_pty")).toHaveLength(6);
    // No echo came back: the following reads double from the echo delay.
    await vi.advanceTimersByTimeAsync(8 + 16 + 32 + 64);
    expect(readGaps().slice(5)).toEqual([104, 8, 16, 32, 64]);
  });

  it("while output flows, a key keeps the reads 4 ms apart until its echo can no longer trail the output", async () => {
    await open();
    host.autoRead = false;
    const lines = { output: "....\r\n", running: true, statusMessage: null };
    await vi.advanceTimersByTimeAsync(33);
    host.last("read_pty").answer.resolve(lines);
    await vi.advanceTimersByTimeAsync(10);
    widget.type("x");
    await vi.advanceTimersByTimeAsync(4);
    expect(host.named("read_pty")).toHaveLength(2);
    // Output without the echo yet: read again soon, until 33 ms have passed since the key.
    for (let i = 0; i < 9; i++) {
      host.last("read_pty").answer.resolve(lines);
      await vi.advanceTimersByTimeAsync(4);
    }
    host.last("read_pty").answer.resolve(lines);
    await vi.advanceTimersByTimeAsync(33);
    expect(readGaps().slice(1)).toEqual([14, 4, 4, 4, 4, 4, 4, 4, 4, 33]);
  });
});

describe("the shell ending", () => {
  it.each([
    ["its status", "Exited with code 3", "Exited with code 3"],
    ["the default reason", null, "session ended"],
  ])("shows the closing line with %s after the last output, closes the session and drops keys", async (_name, status, reason) => {
    const { session, ptyIds } = await open(7);
    host.autoRead = false;
    await vi.advanceTimersByTimeAsync(33);
    host.last("read_pty").answer.resolve({ output: "bye\r\n", running: false, statusMessage: status });
    await flush();
    expect(widget.text).toBe(`bye\r\n\r\n${YELLOW}Terminal session closed: ${reason}.${RESET}\r\n`);
    expect(host.named("kill_pty").map((call) => call.args)).toEqual([{ id: 7 }]);
    expect(ptyIds).toEqual([7]);

    widget.type("ls\r");
    await vi.advanceTimersByTimeAsync(5_000);
    expect(host.named("read_pty")).toHaveLength(1);
    expect(host.named("write_pty")).toEqual([]);

    session.close();
    expect(host.named("kill_pty")).toHaveLength(1);
    expect(ptyIds).toEqual([7, undefined]);
  });
});

describe("closing", () => {
  it("while a read is outstanding closes the session, tells the view and discards the late result", async () => {
    const { session, ptyIds } = await open(7);
    host.autoRead = false;
    await vi.advanceTimersByTimeAsync(33);
    session.close();
    expect(host.named("kill_pty").map((call) => call.args)).toEqual([{ id: 7 }]);
    expect(ptyIds).toEqual([7, undefined]);
    expect(widget.disposed).toBe(true);
    expect(widget.watching).toBe(false);

    host.last("read_pty").answer.resolve({ output: "late", running: false, statusMessage: "Success" });
    await vi.advanceTimersByTimeAsync(5_000);
    expect(widget.text).toBe("");
    expect(host.named("read_pty")).toHaveLength(1);
    expect(host.named("kill_pty")).toHaveLength(1);
    expect(errors).toEqual([]);

    session.close();
    expect(ptyIds).toEqual([7, undefined]);
  });
});

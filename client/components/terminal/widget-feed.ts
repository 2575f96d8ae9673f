// The terminal's output on its way into the widget: the texts the reads brought, handed to the
// widget one slice at a time (output-pace.ts sizes them), each slice timed from the moment the
// widget starts on it to the moment it has processed it.
//
// The next slice is handed over from the widget's callback for the one before, so the widget
// goes straight on while its own time budget lasts and otherwise yields to the page (keys,
// clicks, timers and a frame) first. Nothing is dropped or reordered, except on the terminal's
// own interrupt rule: output printed before an interrupt key and not yet handed over is dropped
// (dropHeld), as the terminal dropped what it held.
import { OutputPace, sliceEnd, workUnits } from "./output-pace";
import type { TerminalWidget } from "./terminal-widget";

export class WidgetFeed {
  private readonly pace = new OutputPace();
  private texts: string[] = [];
  private units: number[] = [];
  /** Where the first text's next slice starts. */
  private offset = 0;
  private heldUnits = 0;
  private heldChars = 0;
  private writing: { units: number; chars: number } | undefined;
  private startedAt: number | undefined;
  private handing = false;
  private disposed = false;

  /**
   * `onRoom` runs when the widget has processed a slice and the page may read again;
   * `now` is the page's clock in milliseconds.
   */
  constructor(
    private readonly widget: TerminalWidget,
    private readonly onRoom: () => void,
    private readonly now: () => number = () => performance.now(),
  ) {}

  /** Queues `text` behind everything held and starts feeding the widget if it is idle. */
  push(text: string): void {
    if (this.disposed || text === "") return;
    const units = workUnits(text);
    this.texts.push(text);
    this.units.push(units);
    this.heldUnits += units;
    this.heldChars += text.length;
    if (!this.writing) this.next();
  }

  /**
   * Drops every text not yet handed to the widget (the slice it works on stays): the output of
   * reads taken before the terminal discarded its own on an interrupt key.
   */
  dropHeld(): void {
    this.texts = [];
    this.units = [];
    this.offset = 0;
    this.heldUnits = this.writing?.units ?? 0;
    this.heldChars = this.writing?.chars ?? 0;
  }

  /** Whether another read may go out now. */
  hasRoom(): boolean {
    return this.pace.mayRead(this.heldUnits, this.heldChars, this.texts.length);
  }

  /** Whether the widget is working on a slice. */
  get busy(): boolean {
    return this.writing !== undefined;
  }

  /** Stops feeding; texts not yet handed over are dropped and late callbacks do nothing. */
  dispose(): void {
    this.disposed = true;
    this.texts = [];
    this.units = [];
  }

  private next(): void {
    const text = this.texts[0];
    if (this.disposed || text === undefined) return;
    const end = sliceEnd(text, this.offset, this.pace.sliceUnits());
    const whole = this.offset === 0 && end === text.length;
    const units = whole ? this.units[0] : workUnits(text, this.offset, end);
    const slice = whole ? text : text.slice(this.offset, end);
    if (end === text.length) {
      this.texts.shift();
      this.units.shift();
      this.offset = 0;
    } else {
      this.offset = end;
    }
    this.writing = { units, chars: slice.length };
    this.startedAt = undefined;
    // The empty write's callback marks the moment the widget reaches the slice. When the widget
    // processes it at once, inside the call (as it does right after typed input), the slice
    // itself waits for a later task and its time is not the widget's: it is not measured.
    this.handing = true;
    this.widget.write("", () => {
      if (!this.handing) this.startedAt = this.now();
    });
    this.handing = false;
    this.widget.write(slice, () => this.processed());
  }

  private processed(): void {
    const done = this.writing;
    if (this.disposed || !done) return;
    this.writing = undefined;
    if (this.startedAt !== undefined) this.pace.measured(done.units, this.now() - this.startedAt);
    this.heldUnits -= done.units;
    this.heldChars -= done.chars;
    this.next();
    if (this.hasRoom()) this.onRoom();
  }
}

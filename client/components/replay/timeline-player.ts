// The recording replay engine: a clock over a lesson's recorded actions that applies each action
// once the clock passes its time, through the operation its owner hands over (the live feed's, on
// the page). The clock runs on display frames from an injectable source, so the engine runs without
// a screen in tests.
import { createSignal, type Accessor } from "solid-js";
import type { BroadcastAction, TimelineEntry } from "../../../model/records";

/** One callback per screen refresh, given the frame's time in milliseconds; cancellable. */
export interface FrameSource {
  request(callback: (timeMs: number) => void): unknown;
  cancel(handle: unknown): void;
}

/** The web view's display frames. */
export const animationFrames: FrameSource = {
  request: (callback) => requestAnimationFrame(callback),
  cancel: (handle) => cancelAnimationFrame(handle as number),
};

export interface TimelinePlayerOptions {
  /**
   * Told of a recorded move: a "navigate_lesson" entry gives its lesson id and no step id, a
   * "slide" entry no lesson id and its step id.
   */
  onCursorChange?: (lessonId: string | null, stepId: string | null) => void;
  /** Where the clock's frames come from; the web view's display frames by default. */
  frames?: FrameSource;
  /** Applies one recorded action. */
  apply: (action: BroadcastAction) => void;
}

export class TimelinePlayer {
  /** The entries by ascending offset; equal offsets keep the order they were given in. */
  readonly entries: readonly TimelineEntry[];
  /** Seconds: the last entry's offset + 1, or 0 without entries. */
  readonly duration: number;

  readonly playing: Accessor<boolean>;
  /** Seconds into the recording, fractional. */
  readonly currentTime: Accessor<number>;
  readonly speed: Accessor<number>;
  /** Index of the entry applied last, −1 for none. */
  readonly currentEventIndex: Accessor<number>;

  private readonly setPlaying: (value: boolean) => void;
  private readonly setCurrentTime: (value: number) => void;
  private readonly setSpeedValue: (value: number) => void;
  private readonly setCurrentEventIndex: (value: number) => void;

  private readonly frames: FrameSource;
  private readonly apply: (action: BroadcastAction) => void;
  private readonly onCursorChange: (lessonId: string | null, stepId: string | null) => void;

  /** Entries up to this index have been applied since the last seek. */
  private appliedIndex = -1;
  private lastFrameTime: number | null = null;
  private frameRequest: unknown = null;
  private destroyed = false;

  constructor(entries: readonly TimelineEntry[], options: TimelinePlayerOptions) {
    // Array.prototype.sort is stable, so equal offsets keep the timeline's order.
    this.entries = [...entries].sort((a, b) => a.offset_seconds - b.offset_seconds);
    const last = this.entries[this.entries.length - 1];
    // An offset below zero in a badly written recording must not give a negative length.
    this.duration = last ? Math.max(0, last.offset_seconds + 1) : 0;

    [this.playing, this.setPlaying] = createSignal(false);
    [this.currentTime, this.setCurrentTime] = createSignal(0);
    [this.speed, this.setSpeedValue] = createSignal(1);
    [this.currentEventIndex, this.setCurrentEventIndex] = createSignal(-1);

    this.frames = options.frames ?? animationFrames;
    this.apply = options.apply;
    this.onCursorChange = options.onCursorChange ?? (() => undefined);
  }

  /** Starts or resumes the clock; from the end it starts again at 0. */
  play(): void {
    if (this.destroyed || this.playing()) return;
    if (this.currentTime() >= this.duration && this.duration > 0) this.seek(0);
    this.setPlaying(true);
    this.lastFrameTime = null;
    this.requestFrame();
  }

  pause(): void {
    this.setPlaying(false);
    this.lastFrameTime = null;
    if (this.frameRequest !== null) {
      this.frames.cancel(this.frameRequest);
      this.frameRequest = null;
    }
  }

  /** Jumps to `seconds` (limited to 0 … duration), applying every entry from the first up to it again. */
  seek(seconds: number): void {
    const t = Math.min(Math.max(Number.isFinite(seconds) ? seconds : 0, 0), this.duration);
    this.setCurrentTime(t);
    this.appliedIndex = -1;
    this.setCurrentEventIndex(-1);
    this.applyUpTo(t);
  }

  setSpeed(speed: number): void {
    this.setSpeedValue(speed);
  }

  /** Stops the clock for good. */
  destroy(): void {
    this.pause();
    this.destroyed = true;
  }

  private requestFrame(): void {
    this.frameRequest = this.frames.request(this.onFrame);
  }

  private readonly onFrame = (timeMs: number): void => {
    this.frameRequest = null;
    if (!this.playing()) {
      this.lastFrameTime = null;
      return;
    }
    // The first frame after a start only records its time, so resuming never jumps.
    if (this.lastFrameTime !== null) {
      const advance = (Math.max(0, timeMs - this.lastFrameTime) / 1000) * this.speed();
      const next = this.currentTime() + advance;
      if (next >= this.duration) {
        this.setCurrentTime(this.duration);
        this.applyUpTo(this.duration);
        this.setPlaying(false);
        this.lastFrameTime = null;
        return;
      }
      this.setCurrentTime(next);
      this.applyUpTo(next);
      // An applied entry's listener may have paused or ended the replay.
      if (!this.playing()) return;
    }
    this.lastFrameTime = timeMs;
    this.requestFrame();
  };

  private applyUpTo(t: number): void {
    while (this.appliedIndex + 1 < this.entries.length && this.entries[this.appliedIndex + 1].offset_seconds <= t) {
      const index = this.appliedIndex + 1;
      const entry = this.entries[index];
      this.setCurrentEventIndex(index);
      // Marked applied before anyone hears of it, so a listener that seeks starts from a true count.
      this.appliedIndex = index;
      this.apply({ ...entry });
      if (entry.action === "navigate_lesson") this.onCursorChange(entry.lessonId ?? null, null);
      else if (entry.action === "slide") this.onCursorChange(null, entry.step_id ?? null);
    }
  }
}

/** The replay bar's time: whole minutes, ":", the seconds of the minute as two digits (96.7 s is 1:36). */
export function replayTimeText(seconds: number): string {
  const whole = Number.isFinite(seconds) && seconds > 0 ? Math.floor(seconds) : 0;
  return `${Math.floor(whole / 60)}:${String(whole % 60).padStart(2, "0")}`;
}

// A display-frame source for tests: frames fire only when the test says, at the times it gives.
import type { FrameSource } from "../components/replay/timeline-player";

export class FakeFrames implements FrameSource {
  private pending = new Map<number, (timeMs: number) => void>();
  private nextHandle = 1;
  /** The time of the last frame fired, in milliseconds. */
  now = 0;

  request(callback: (timeMs: number) => void): number {
    const handle = this.nextHandle++;
    this.pending.set(handle, callback);
    return handle;
  }

  cancel(handle: unknown): void {
    this.pending.delete(handle as number);
  }

  /** How many frame callbacks are waiting. */
  get waiting(): number {
    return this.pending.size;
  }

  /** Fires the waiting callbacks as one frame at `now + ms`. */
  frame(ms = 16): void {
    this.now += ms;
    const callbacks = [...this.pending.values()];
    this.pending.clear();
    for (const callback of callbacks) callback(this.now);
  }

  /** Fires frames `step` ms apart until `ms` have passed or nothing waits any more. */
  run(ms: number, step = 100): void {
    for (let passed = 0; passed < ms && this.waiting > 0; passed += step) this.frame(step);
  }
}

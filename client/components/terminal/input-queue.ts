// What the widget emits as input (keys, pastes, terminal replies) on its way to the shell. Short
// input goes out at once. A long paste goes out in pieces of at most INPUT_PIECE_CHARS, one piece
// per task, so that handing a megabyte to the bridge never holds the page; input that follows
// waits behind the pieces, so everything reaches the shell in the order it was emitted.

/** The longest piece of input sent in one call. */
export const INPUT_PIECE_CHARS = 128 * 1024;

/** `data` cut into pieces of at most `max` characters, never between the halves of a surrogate pair. */
export function inputPieces(data: string, max = INPUT_PIECE_CHARS): string[] {
  const pieces: string[] = [];
  let from = 0;
  while (data.length - from > max) {
    let end = from + max;
    const last = data.charCodeAt(end - 1);
    if (last >= 0xd800 && last <= 0xdbff) end -= 1;
    pieces.push(data.slice(from, end));
    from = end;
  }
  if (from < data.length || pieces.length === 0) pieces.push(data.slice(from));
  return pieces;
}

export class InputQueue {
  private waiting: string[] = [];
  private scheduled = false;
  private stopped = false;

  /** `send` hands one piece to the shell; `later` runs its function in a task of its own. */
  constructor(
    private readonly send: (piece: string) => void,
    private readonly later: (run: () => void) => void = (run) => void setTimeout(run, 0),
  ) {}

  /** Sends `data` (at once while nothing waits), in order behind everything before it. */
  push(data: string): void {
    if (this.stopped || data === "") return;
    const pieces = inputPieces(data);
    if (this.waiting.length === 0) this.send(pieces.shift()!);
    this.waiting.push(...pieces);
    this.schedule();
  }

  /** Drops what waits; later input goes nowhere. */
  stop(): void {
    this.stopped = true;
    this.waiting = [];
  }

  private schedule(): void {
    if (this.scheduled || this.waiting.length === 0) return;
    this.scheduled = true;
    this.later(() => {
      this.scheduled = false;
      if (this.stopped) return;
      const piece = this.waiting.shift();
      if (piece !== undefined) this.send(piece);
      this.schedule();
    });
  }
}

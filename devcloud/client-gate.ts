// Whether the local cloud's services admit and answer the students' clients right now. Closed from
// the start until the data set is loaded, so a client that comes back after a restart meets what it
// would meet in the real cloud (an outage, then the data) and never an empty database; and, on a
// test's request, cut for a while in one of two ways:
//
// - a network cut that refuses: open connections are dropped and new ones refused, as when a
//   network goes down and says so;
// - a silent cut: connections stay open and new ones are taken, but nothing is answered or sent
//   until the cut ends, as when packets stop flowing without a word (the usual Wi-Fi or VPN
//   failure). What was held then flows, as TCP delivers it once the path is back.
//
// The cloud's own side (firebase-admin in the functions, the seed, the instructor console) passes
// at all times: a student's network going down does not cut the cloud off from itself.

const MAX_CUT_MS = 600_000;

export class ClientGate {
  private loaded: boolean;
  private cutUntil = 0;
  private silentUntil = 0;
  private silenceTimer: ReturnType<typeof setTimeout> | null = null;
  private readonly dropListeners = new Set<() => void>();
  private readonly answeringListeners = new Set<() => void>();

  constructor(
    options: { loaded?: boolean } = {},
    private readonly clock: () => number = Date.now,
  ) {
    this.loaded = options.loaded ?? true;
  }

  /** Clients are admitted: the data are loaded and no refusing cut is in force. */
  isOpen(): boolean {
    return this.loaded && this.clock() >= this.cutUntil;
  }

  /** A silent cut is in force: clients' traffic is held, neither answered nor refused. */
  isSilent(): boolean {
    return this.clock() < this.silentUntil;
  }

  /** The data set is in place: clients may come. */
  markLoaded(): void {
    this.loaded = true;
  }

  /**
   * Drops every client connection now and refuses new ones for `ms` milliseconds (a later cut
   * that ends later extends it). Answers when the cut ends, in ms since the epoch.
   */
  cut(ms: number): number {
    checkLength(ms);
    this.cutUntil = Math.max(this.cutUntil, this.clock() + ms);
    for (const drop of this.dropListeners) drop();
    return this.cutUntil;
  }

  /**
   * Holds every client's traffic for `ms` milliseconds (a later silent cut that ends later extends
   * it): nothing is answered or sent and no connection is closed. Answers when it ends.
   */
  cutSilently(ms: number): number {
    checkLength(ms);
    this.silentUntil = Math.max(this.silentUntil, this.clock() + ms);
    this.scheduleAnswering();
    return this.silentUntil;
  }

  /** Ends any cut now: refused clients may come again and held traffic flows. */
  endCuts(): void {
    this.cutUntil = 0;
    this.silentUntil = 0;
    this.scheduleAnswering();
  }

  /** `drop` is called at the start of every refusing cut to close the service's client connections. */
  onCut(drop: () => void): void {
    this.dropListeners.add(drop);
  }

  /** `run` is called whenever a silent cut ends; returns a function that stops this. */
  onAnswering(run: () => void): () => void {
    this.answeringListeners.add(run);
    return () => this.answeringListeners.delete(run);
  }

  /** Settles at once outside a silent cut, otherwise when it ends. */
  whenAnswering(): Promise<void> {
    if (!this.isSilent()) return Promise.resolve();
    return new Promise((resolve) => {
      const stop = this.onAnswering(() => {
        stop();
        resolve();
      });
    });
  }

  private scheduleAnswering(): void {
    if (this.silenceTimer !== null) clearTimeout(this.silenceTimer);
    this.silenceTimer = null;
    if (this.isSilent()) {
      this.silenceTimer = setTimeout(() => this.scheduleAnswering(), Math.max(this.silentUntil - this.clock(), 1));
      this.silenceTimer.unref?.();
      return;
    }
    for (const run of [...this.answeringListeners]) run();
  }
}

function checkLength(ms: number): void {
  if (!Number.isFinite(ms) || ms < 0 || ms > MAX_CUT_MS) {
    throw new Error(`A network cut needs a length in milliseconds up to ${MAX_CUT_MS}, not ${ms}`);
  }
}

/** The credential of the cloud's own side in the local cloud ("Bearer owner"). */
export function isOwnerCredential(authorization: string | undefined): boolean {
  return authorization?.trim() === "Bearer owner";
}

/** firebase-admin's Realtime Database connection names itself in its User-Agent; a web page cannot. */
export function isAdminSdkConnection(userAgent: string | undefined): boolean {
  return typeof userAgent === "string" && /\/AdminNode\b/.test(userAgent);
}

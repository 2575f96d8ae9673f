// Whether the local cloud's services admit the students' clients right now. Closed from the start
// until the data set is loaded, so a client that comes back after a restart meets what it would
// meet in the real cloud (an outage, then the data) and never an empty database; closed again for
// the length of a network cut that a test asks for. The cloud's own side (firebase-admin in the
// functions, the seed, the instructor console) passes at all times: a student's network going
// down does not cut the cloud off from itself.

export class ClientGate {
  private loaded: boolean;
  private cutUntil = 0;
  private readonly dropListeners = new Set<() => void>();

  constructor(
    options: { loaded?: boolean } = {},
    private readonly clock: () => number = Date.now,
  ) {
    this.loaded = options.loaded ?? true;
  }

  /** Clients are admitted: the data are loaded and no cut is in force. */
  isOpen(): boolean {
    return this.loaded && this.clock() >= this.cutUntil;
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
    if (!Number.isFinite(ms) || ms < 0) throw new Error(`A network cut needs a length in milliseconds, not ${ms}`);
    this.cutUntil = Math.max(this.cutUntil, this.clock() + ms);
    for (const drop of this.dropListeners) drop();
    return this.cutUntil;
  }

  /** `drop` is called at the start of every cut to close the service's client connections. */
  onCut(drop: () => void): void {
    this.dropListeners.add(drop);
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

// Whether the connection to the database is alive, decided from what has been heard of it: a
// connection can die without a word (packets stop flowing, nothing is closed), and the database
// library then goes on reporting "connected" for minutes. When nothing has been heard for a while,
// one small round trip with a short deadline tells a quiet connection from a dead one; a dead one
// is reported at once and the library is made to connect again. While disconnected, the library is
// asked to try now at a steady pace rather than waiting out its own back-off, which grows with
// every outage that is not followed by half a minute of calm.
//
// Pure: the connection store (connection-store.ts) feeds it events and carries out its actions.

/** Quiet this long, the connection is asked whether it is alive. */
export const QUIET_MS = 10_000;
/** A probe not answered within this is a dead connection. */
export const PROBE_DEADLINE_MS = 4_000;
/** While disconnected, the library is asked to try now, unless it is trying already, this often… */
export const RETRY_EVERY_MS = 3_000;
/** …and to give up an attempt that may be hanging and start afresh this often. */
export const RECONNECT_EVERY_MS = 15_000;
/** After this long disconnected, only the fresh starts go on: a student offline for a while costs little. */
export const LONG_OUTAGE_MS = 120_000;

export interface LivenessState {
  /** Connected as far as anything here knows: the library says so and no probe has gone unanswered. */
  connected: boolean;
  /** When the database was last heard from (a value, an answer, the connection being made). */
  lastHeardAt: number;
  /** When the probe under way went out, or null. */
  probeSentAt: number | null;
  /** While disconnected: since when. */
  lostAt: number | null;
  /** While disconnected: when the library was last made to start afresh… */
  reconnectedAt: number | null;
  /** …and when it was last asked to try now. */
  retriedAt: number | null;
}

export type LivenessEvent =
  /** The library reports the connection made (true) or gone (false). */
  | { kind: "library"; connected: boolean }
  /** A value or an answer came from the database, a probe's among them. */
  | { kind: "heard" }
  /** Time passed: the wake-up asked for, or any later moment. */
  | { kind: "tick" };

/**
 * - probe: send one small request now; report "heard" when it is answered either way.
 * - lost: the connection is dead: say so at once.
 * - reconnect: make the library drop its connection or attempt, if any, and connect now.
 * - retry: make the library connect now unless an attempt is under way (one may be slow, not dead).
 */
export type LivenessAction = "probe" | "lost" | "reconnect" | "retry";

export interface LivenessStep {
  state: LivenessState;
  actions: LivenessAction[];
  /** When to be given the next tick. */
  wakeAt: number;
}

export function initialLiveness(now: number): LivenessState {
  return { connected: false, lastHeardAt: now, probeSentAt: null, lostAt: now, reconnectedAt: null, retriedAt: null };
}

function lostSince(state: LivenessState): number {
  return Math.max(state.reconnectedAt ?? -Infinity, state.lostAt ?? -Infinity);
}

/** While disconnected: the next fresh start, and the next try unless it comes first. */
function disconnectedWakes(state: LivenessState, now: number): { reconnect: number; retry: number | null } {
  const lostAt = state.lostAt ?? now;
  const reconnect = lostSince(state) + RECONNECT_EVERY_MS;
  if (now - lostAt >= LONG_OUTAGE_MS) return { reconnect, retry: null };
  return { reconnect, retry: Math.max(state.retriedAt ?? -Infinity, lostSince(state)) + RETRY_EVERY_MS };
}

function wakeAt(state: LivenessState, now: number): number {
  if (state.connected) return state.probeSentAt !== null ? state.probeSentAt + PROBE_DEADLINE_MS : state.lastHeardAt + QUIET_MS;
  const { reconnect, retry } = disconnectedWakes(state, now);
  return retry === null ? reconnect : Math.min(reconnect, retry);
}

function step(state: LivenessState, actions: LivenessAction[], now: number): LivenessStep {
  return { state, actions, wakeAt: wakeAt(state, now) };
}

export function livenessStep(state: LivenessState, event: LivenessEvent, now: number): LivenessStep {
  switch (event.kind) {
    case "library":
      if (event.connected) return step({ ...state, connected: true, lastHeardAt: now, probeSentAt: null, lostAt: null, reconnectedAt: null, retriedAt: null }, [], now);
      // Already counted as lost (a missed probe, whose reconnection the library now reports).
      if (!state.connected) return step(state, [], now);
      return step({ ...state, connected: false, probeSentAt: null, lostAt: now, reconnectedAt: null, retriedAt: null }, [], now);
    case "heard":
      return step({ ...state, lastHeardAt: now, probeSentAt: null }, [], now);
    case "tick": {
      if (state.connected) {
        if (state.probeSentAt !== null) {
          if (now - state.probeSentAt < PROBE_DEADLINE_MS) return step(state, [], now);
          return step({ ...state, connected: false, probeSentAt: null, lostAt: now, reconnectedAt: now, retriedAt: null }, ["lost", "reconnect"], now);
        }
        if (now - state.lastHeardAt < QUIET_MS) return step(state, [], now);
        return step({ ...state, probeSentAt: now }, ["probe"], now);
      }
      const { reconnect, retry } = disconnectedWakes(state, now);
      if (now >= reconnect) return step({ ...state, reconnectedAt: now, retriedAt: null }, ["reconnect"], now);
      if (retry !== null && now >= retry) return step({ ...state, retriedAt: now }, ["retry"], now);
      return step(state, [], now);
    }
  }
}

// How long a cancelled subscription waits before it subscribes again: about a second after the
// first failure, doubling with each further one, never more than 30 s, spread by ±20 % so that
// every client of a class does not come back in the same instant after an outage.

export const RETRY_FIRST_MS = 1_000;
export const RETRY_MAX_MS = 30_000;
/** The share of the delay by which jitter may move it either way. */
export const RETRY_JITTER = 0.2;

/**
 * The wait before attempt `failures` + 1, given `failures` failed attempts in a row (1 or more) and
 * `random` in [0, 1): 0 gives the shortest wait of the band, values near 1 the longest.
 */
export function retryDelayMs(failures: number, random: number): number {
  const doublings = Math.max(Math.floor(failures) - 1, 0);
  // 2^5 s already passes the ceiling; bounding the exponent keeps large counts finite.
  const base = Math.min(RETRY_FIRST_MS * 2 ** Math.min(doublings, 16), RETRY_MAX_MS);
  const spread = 1 - RETRY_JITTER + 2 * RETRY_JITTER * Math.min(Math.max(random, 0), 1);
  return Math.round(Math.min(base * spread, RETRY_MAX_MS));
}

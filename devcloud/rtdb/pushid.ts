// Keys for children added with POST: the time in milliseconds followed by
// random characters, in an alphabet whose ASCII order matches the time order,
// so keys sort in the order they were made.

import { randomInt } from "node:crypto";

const ALPHABET = "-0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ_abcdefghijklmnopqrstuvwxyz";

export class PushIdGenerator {
  private lastTime = -1;
  private lastRandom: number[] = [];

  next(now: number): string {
    if (now === this.lastTime) {
      // Same millisecond: count the random part up so the new key sorts after the last one.
      let i = 11;
      while (i >= 0 && this.lastRandom[i] === 63) this.lastRandom[i--] = 0;
      if (i >= 0) this.lastRandom[i]++;
    } else {
      this.lastTime = now;
      this.lastRandom = Array.from({ length: 12 }, () => randomInt(64));
    }
    let time = "";
    for (let i = 0, t = now; i < 8; i++, t = Math.floor(t / 64)) time = ALPHABET[t % 64] + time;
    return time + this.lastRandom.map((d) => ALPHABET[d]).join("");
  }
}

// The hash the Realtime Database SDK gives a node. A transaction's put carries
// the hash of the value the client last saw (`h`), and the write may only go
// ahead when the stored value has that same hash; so this must produce exactly
// what the SDK computes on its side, character for character:
//
// - a leaf hashes the text "<type>:<value>" ("string:abc", "boolean:true"),
//   numbers written as the 16 hex digits of their IEEE 754 double;
// - a node with children hashes ":<key>:<child hash>" for each child, in the
//   SDK's key order (below), skipping children whose hash is empty;
// - an absent value (null, or a node without children) has the empty hash "";
// - every other hash is the base64 (standard alphabet, padded) SHA-1 of the
//   text's UTF-8 bytes.
//
// Priorities are not stored by this database, so none take part here.

import { createHash } from "node:crypto";
import type { Json } from "./tree.ts";

export function nodeHash(value: Json): string {
  if (value === null) return "";
  if (typeof value === "object") {
    let text = "";
    for (const key of Object.keys(value).sort(compareKeys)) {
      const child = nodeHash(value[key] ?? null);
      if (child !== "") text += `:${key}:${child}`;
    }
    return text === "" ? "" : sha1Base64(text);
  }
  if (typeof value === "number") return sha1Base64(`number:${doubleHex(value)}`);
  return sha1Base64(`${typeof value}:${value}`);
}

const INT_KEY = /^-?0*\d{1,10}$/;
const INT32_MIN = -2147483648;
const INT32_MAX = 2147483647;

/** A key that reads as a 32-bit integer ("7", "-3", "007") sorts as that number. */
function keyAsInt(key: string): number | null {
  if (!INT_KEY.test(key)) return null;
  const n = Number(key);
  return n >= INT32_MIN && n <= INT32_MAX ? n : null;
}

/**
 * The SDK's key order: integer-like keys first, by value (equal values: the
 * shorter key first), then all other keys by UTF-16 code units.
 */
export function compareKeys(a: string, b: string): number {
  if (a === b) return 0;
  const ai = keyAsInt(a);
  const bi = keyAsInt(b);
  if (ai !== null && bi !== null) return ai !== bi ? ai - bi : a.length - b.length;
  if (ai !== null) return -1;
  if (bi !== null) return 1;
  return a < b ? -1 : 1;
}

/**
 * The 64 bits of a double as 16 lower-case hex digits, worked out with the
 * same arithmetic as the SDK (exponent from Math.log, fraction rounded), so
 * that any value where that arithmetic is off by a bit is off here too.
 */
export function doubleHex(v: number): string {
  if (!Number.isFinite(v)) throw new RangeError(`cannot hash ${v}: only finite numbers are stored`);
  const exponentBits = 11;
  const fractionBits = 52;
  const bias = (1 << (exponentBits - 1)) - 1;
  let sign: boolean;
  let exponent: number;
  let fraction: number;
  if (v === 0) {
    sign = 1 / v === -Infinity;
    exponent = 0;
    fraction = 0;
  } else {
    sign = v < 0;
    const x = Math.abs(v);
    if (x >= Math.pow(2, 1 - bias)) {
      const ln = Math.min(Math.floor(Math.log(x) / Math.LN2), bias);
      exponent = ln + bias;
      fraction = Math.round(x * Math.pow(2, fractionBits - ln) - Math.pow(2, fractionBits));
    } else {
      exponent = 0;
      fraction = Math.round(x / Math.pow(2, 1 - bias - fractionBits));
    }
  }
  // Bits from the lowest up: 52 of the fraction, 11 of the exponent, the sign.
  const bits: number[] = [];
  for (let i = 0; i < fractionBits; i++) {
    bits.push(fraction % 2 ? 1 : 0);
    fraction = Math.floor(fraction / 2);
  }
  for (let i = 0; i < exponentBits; i++) {
    bits.push(exponent % 2 ? 1 : 0);
    exponent = Math.floor(exponent / 2);
  }
  bits.push(sign ? 1 : 0);
  bits.reverse();
  let hex = "";
  for (let i = 0; i < 64; i += 8) hex += parseInt(bits.slice(i, i + 8).join(""), 2).toString(16).padStart(2, "0");
  return hex;
}

function sha1Base64(text: string): string {
  return createHash("sha1").update(utf8Bytes(text)).digest("base64");
}

/**
 * UTF-8 as the SDK encodes it before hashing. For well-formed text this is
 * plain UTF-8; a high surrogate is always combined with the code unit after
 * it (whatever that is) and a lone low surrogate becomes three bytes, where
 * Node's own encoder would substitute U+FFFD.
 */
export function utf8Bytes(text: string): Uint8Array {
  const out: number[] = [];
  for (let i = 0; i < text.length; i++) {
    let c = text.charCodeAt(i);
    if (c >= 0xd800 && c <= 0xdbff && i + 1 < text.length) {
      i++;
      c = 0x10000 + ((c - 0xd800) << 10) + (text.charCodeAt(i) - 0xdc00);
    }
    if (c < 0x80) out.push(c);
    else if (c < 0x800) out.push((c >> 6) | 0xc0, (c & 0x3f) | 0x80);
    else if (c < 0x10000) out.push((c >> 12) | 0xe0, ((c >> 6) & 0x3f) | 0x80, (c & 0x3f) | 0x80);
    else out.push((c >> 18) | 0xf0, ((c >> 12) & 0x3f) | 0x80, ((c >> 6) & 0x3f) | 0x80, (c & 0x3f) | 0x80);
  }
  return Uint8Array.from(out);
}

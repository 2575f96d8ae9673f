/** Formats 16 random bytes as a version-4 UUID (RFC 9562): 36 characters, lower-case hex. */
export function uuidV4FromBytes(bytes: Uint8Array): string {
  if (bytes.length !== 16) throw new Error("A UUID needs exactly 16 bytes");
  const b = Uint8Array.from(bytes);
  b[6] = (b[6] & 0x0f) | 0x40; // version 4
  b[8] = (b[8] & 0x3f) | 0x80; // RFC variant
  const hex = Array.from(b, (byte) => byte.toString(16).padStart(2, "0")).join("");
  return `${hex.slice(0, 8)}-${hex.slice(8, 12)}-${hex.slice(12, 16)}-${hex.slice(16, 20)}-${hex.slice(20)}`;
}

/** A fresh random UUID. Built on getRandomValues, which unlike randomUUID needs no secure context. */
export function randomUuidV4(): string {
  return uuidV4FromBytes(crypto.getRandomValues(new Uint8Array(16)));
}

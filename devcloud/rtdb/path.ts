// Database paths: "/a/b", "a/b/" and "" all name nodes by their keys.

import { badRequest } from "./errors.ts";

export type Path = string[];

const FORBIDDEN_KEY_CHARS = /[.$#[\]/\u0000-\u001f\u007f]/;
const MAX_KEY_BYTES = 768;
const MAX_PATH_DEPTH = 32;

export function checkKey(key: string, where: string): void {
  if (key === "") throw badRequest(`${where}: a key cannot be empty`);
  if (FORBIDDEN_KEY_CHARS.test(key)) throw badRequest(`${where}: key "${key}" contains one of . $ # [ ] / or a control character`);
  if (Buffer.byteLength(key) > MAX_KEY_BYTES) throw badRequest(`${where}: a key may be at most ${MAX_KEY_BYTES} bytes long`);
}

/** Parses a slash-separated path, ignoring empty segments as the SDK does. */
export function parsePath(text: unknown, where = "path"): Path {
  if (typeof text !== "string") throw badRequest(`${where}: a path must be a string`);
  const segments = text.split("/").filter((s) => s !== "");
  if (segments.length > MAX_PATH_DEPTH) throw badRequest(`${where}: a path may have at most ${MAX_PATH_DEPTH} keys`);
  segments.forEach((s) => checkKey(s, where));
  return segments;
}

export function pathToString(path: Path): string {
  return "/" + path.join("/");
}

/** True when `ancestor` is `path` itself or lies above it. */
export function contains(ancestor: Path, path: Path): boolean {
  return ancestor.length <= path.length && ancestor.every((s, i) => path[i] === s);
}

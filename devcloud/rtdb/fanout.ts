// Which data messages one connection must receive after a write, given the
// locations it listens to: a write at or below a listened location is passed
// on as it is; a write above it sends that location's new value, if it changed.

import { contains, type Path, pathToString } from "./path.ts";
import { getAt, type Json, jsonEqual, type JsonObject } from "./tree.ts";

export interface Listen {
  path: Path;
  /** Set for query listens; the SDK routes tagged data to that query alone. */
  tag?: number;
  /** The query's parameters as the client sent them; a revoked listen names them again. */
  query?: unknown;
}

export type Change = { kind: "set"; path: Path } | { kind: "merge"; path: Path; children: Path[] };

/** A server push: action "d" overwrites the node at p, "m" overwrites the listed children of p. */
export interface DataPush {
  a: "d" | "m";
  b: { p: string; d: Json | JsonObject; t?: number };
}

export function planPushes(listens: Iterable<Listen>, change: Change, before: Json, after: Json): DataPush[] {
  const pushes: DataPush[] = [];
  const seen = new Set<string>();
  const add = (push: DataPush) => {
    const key = `${push.a}|${push.b.p}|${push.b.t ?? ""}`;
    if (!seen.has(key)) {
      seen.add(key);
      pushes.push(push);
    }
  };
  for (const listen of listens) {
    const tag = listen.tag === undefined ? {} : { t: listen.tag };
    if (contains(listen.path, change.path)) {
      if (change.kind === "set") {
        add({ a: "d", b: { p: pathToString(change.path), d: getAt(after, change.path), ...tag } });
      } else {
        const children: JsonObject = {};
        for (const child of change.children) children[child.join("/")] = getAt(after, [...change.path, ...child]);
        add({ a: "m", b: { p: pathToString(change.path), d: children, ...tag } });
      }
    } else if (contains(change.path, listen.path)) {
      const now = getAt(after, listen.path);
      if (!jsonEqual(getAt(before, listen.path), now)) add({ a: "d", b: { p: pathToString(listen.path), d: now, ...tag } });
    }
  }
  return pushes;
}

// One database namespace: its tree, the connections subscribed to changes,
// and the writes that change the tree and notify them.

import type { Path } from "./path.ts";
import { type Change, type DataPush, type Listen, planPushes } from "./fanout.ts";
import { getAt, type Json, type JsonObject, mergeAt, setAt, toStored } from "./tree.ts";

export interface Subscriber {
  listens(): Iterable<Listen>;
  push(message: DataPush): void;
}

export class Database {
  private root: Json = null;
  private readonly subscribers = new Set<Subscriber>();

  constructor(private readonly clock: () => number = Date.now) {}

  subscribe(s: Subscriber): void {
    this.subscribers.add(s);
  }

  unsubscribe(s: Subscriber): void {
    this.subscribers.delete(s);
  }

  get(path: Path): Json {
    return getAt(this.root, path);
  }

  /** Overwrites the node at `path` with a client's value; returns what is now stored there. */
  set(path: Path, raw: unknown): Json {
    const value = toStored(raw, getAt(this.root, path), this.clock());
    this.publish({ kind: "set", path }, setAt(this.root, path, value));
    return value;
  }

  /** Overwrites the given children below `path`; returns each child's stored value keyed as sent. */
  update(path: Path, children: unknown): JsonObject {
    const { root, changes } = mergeAt(this.root, path, children, this.clock());
    this.publish({ kind: "merge", path, children: changes.map((c) => c.path) }, root);
    return Object.fromEntries(changes.map((c) => [c.path.join("/"), c.value]));
  }

  private publish(change: Change, after: Json): void {
    const before = this.root;
    this.root = after;
    for (const s of this.subscribers) for (const push of planPushes(s.listens(), change, before, after)) s.push(push);
  }
}

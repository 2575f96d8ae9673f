// One database namespace: its tree, the connections subscribed to changes,
// and the writes that change the tree and notify them.

import { staleData } from "./errors.ts";
import { type Change, type DataPush, type Listen, planPushes } from "./fanout.ts";
import { nodeHash } from "./hash.ts";
import { type Path, pathToString } from "./path.ts";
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

  /**
   * Overwrites the node at `path` with a client's value; returns what is now
   * stored there. With `expectedHash` (a transaction's write) nothing is
   * written unless the node there still has that hash: the write is refused
   * with status "datastale" and the client runs its transaction again.
   */
  set(path: Path, raw: unknown, expectedHash?: string): Json {
    this.checkHash(path, expectedHash);
    const value = toStored(raw, getAt(this.root, path), this.clock());
    this.publish({ kind: "set", path }, setAt(this.root, path, value));
    return value;
  }

  /** Overwrites the given children below `path`; returns each child's stored value keyed as sent. */
  update(path: Path, children: unknown, expectedHash?: string): JsonObject {
    this.checkHash(path, expectedHash);
    const { root, changes } = mergeAt(this.root, path, children, this.clock());
    this.publish({ kind: "merge", path, children: changes.map((c) => c.path) }, root);
    return Object.fromEntries(changes.map((c) => [c.path.join("/"), c.value]));
  }

  /** The hash the SDK computes for the node at `path` ("" when there is none). */
  hash(path: Path): string {
    return nodeHash(this.get(path));
  }

  private checkHash(path: Path, expectedHash: string | undefined): void {
    if (expectedHash !== undefined && expectedHash !== this.hash(path)) throw staleData(pathToString(path));
  }

  private publish(change: Change, after: Json): void {
    const before = this.root;
    this.root = after;
    for (const s of this.subscribers) for (const push of planPushes(s.listens(), change, before, after)) s.push(push);
  }
}

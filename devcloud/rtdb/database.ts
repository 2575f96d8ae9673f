// One database namespace: its tree, its security rules, the connections
// subscribed to changes, and the writes that change the tree and notify them.
// Plain get/set/update are the server's own access; the read/write methods that
// take a Caller apply the rules to a client first.

import { permissionDenied, staleData } from "./errors.ts";
import { type Change, type DataPush, type Listen, planPushes } from "./fanout.ts";
import { nodeHash } from "./hash.ts";
import { type Path, pathToString } from "./path.ts";
import { type Caller, DatabaseRules } from "./rules.ts";
import { getAt, type Json, type JsonObject, mergeAt, setAt, toStored } from "./tree.ts";

export interface Subscriber {
  listens(): Iterable<Listen>;
  push(message: DataPush): void;
  /** Judges the subscriber's listens by the rules again, cancelling those they no longer allow. */
  rejudgeListens?(): void;
}

/** Told of every change after it is made, with the whole tree before and after it. */
export type Observer = (change: Change, before: Json, after: Json) => void;

export class Database {
  private root: Json = null;
  private readonly subscribers = new Set<Subscriber>();
  private readonly observers: Observer[] = [];

  constructor(
    private readonly clock: () => number = Date.now,
    /** Replaced as a whole when the server sets new rules. */
    public rules: DatabaseRules = DatabaseRules.open(),
  ) {}

  subscribe(s: Subscriber): void {
    this.subscribers.add(s);
  }

  unsubscribe(s: Subscriber): void {
    this.subscribers.delete(s);
  }

  /** Server-side reactions to writes (the local stand-in for database-triggered functions). */
  observe(observer: Observer): void {
    this.observers.push(observer);
  }

  /**
   * Every open listen judged again by the rules and the data of now, those no longer allowed
   * cancelled, as the real service does when it re-evaluates listeners (after a rules deploy).
   */
  rejudgeListens(): void {
    for (const s of this.subscribers) s.rejudgeListens?.();
  }

  get(path: Path): Json {
    return getAt(this.root, path);
  }

  /** Whether the caller's read rules allow reading (or listening at) `path`. */
  mayRead(path: Path, caller: Caller): boolean {
    return this.rules.canRead(this.root, path, caller);
  }

  /** The value at `path` for a caller; refused with "permission_denied" when the rules say no. */
  read(path: Path, caller: Caller): Json {
    if (!this.mayRead(path, caller)) throw permissionDenied();
    return this.get(path);
  }

  /**
   * Overwrites the node at `path` with a client's value; returns what is now
   * stored there. With `expectedHash` (a transaction's write) nothing is
   * written unless the node there still has that hash: the write is refused
   * with status "datastale" and the client runs its transaction again.
   */
  set(path: Path, raw: unknown, expectedHash?: string): Json {
    return this.write(path, raw, { server: true }, expectedHash);
  }

  /** Overwrites the given children below `path`; returns each child's stored value keyed as sent. */
  update(path: Path, children: unknown, expectedHash?: string): JsonObject {
    return this.merge(path, children, { server: true }, expectedHash);
  }

  /** `set` for a caller: nothing is written unless the rules allow it ("permission_denied"). */
  write(path: Path, raw: unknown, caller: Caller, expectedHash?: string): Json {
    const { value, next } = this.planSet(path, raw, caller);
    this.checkHash(path, expectedHash);
    this.publish({ kind: "set", path }, next);
    return value;
  }

  /** `update` for a caller: all children are written or, when the rules refuse any, none. */
  merge(path: Path, children: unknown, caller: Caller, expectedHash?: string): JsonObject {
    const { changes, next } = this.planMerge(path, children, caller);
    this.checkHash(path, expectedHash);
    this.publish({ kind: "merge", path, children: changes.map((c) => c.path) }, next);
    return Object.fromEntries(changes.map((c) => [c.path.join("/"), c.value]));
  }

  /** Checks a write without making it (an on-disconnect write is judged when it is registered). */
  checkWrite(kind: "set" | "merge", path: Path, raw: unknown, caller: Caller): void {
    if (kind === "set") this.planSet(path, raw, caller);
    else this.planMerge(path, raw, caller);
  }

  private planSet(path: Path, raw: unknown, caller: Caller): { value: Json; next: Json } {
    const now = this.clock();
    const value = toStored(raw, getAt(this.root, path), now);
    if (!this.rules.canSet(this.root, path, value, caller, now)) throw permissionDenied();
    return { value, next: setAt(this.root, path, value) };
  }

  private planMerge(path: Path, children: unknown, caller: Caller): { changes: { path: Path; value: Json }[]; next: Json } {
    const now = this.clock();
    const { root: next, changes } = mergeAt(this.root, path, children, now);
    if (!this.rules.canUpdate(this.root, path, changes, caller, now)) throw permissionDenied();
    return { changes, next };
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
    for (const observe of this.observers) observe(change, before, after);
  }
}

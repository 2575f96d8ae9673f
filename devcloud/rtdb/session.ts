// One WebSocket connection speaking the SDK's realtime protocol (version 5):
// the handshake, keep-alives and pings, multi-frame messages, and the data
// requests: listen/unlisten, put, merge (both also as a transaction's write,
// which carries the hash of the value it read), get, auth and on-disconnect writes.
// Every request is judged by the security rules as the connection's credential
// allows: "owner" is the server; anything else is a client, signed in or not.

import { type AuthState, verifyCredential } from "../credentials.ts";
import type { Database, Subscriber } from "./database.ts";
import { badRequest, DatabaseError, permissionDenied } from "./errors.ts";
import type { DataPush, Listen } from "./fanout.ts";
import { contains, type Path, parsePath, pathToString } from "./path.ts";
import { type Caller, client, SERVER } from "./rules.ts";

export interface SessionOptions {
  database: Database;
  projectId: string;
  /** The host:port the client reached us on; the SDK reconnects there. */
  host: string;
  sessionId: string;
  send(text: string): void;
  close(code: number, reason: string): void;
  log?(line: string): void;
  now?: () => number;
}

type Response = { s: string; d: unknown };
type OnDisconnectWrite = { kind: "set" | "merge"; path: Path; data: unknown; caller: Caller };

const PROTOCOL_VERSION = "5";
const MAX_MESSAGE_CHARS = 64 * 1024 * 1024;

function isObject(x: unknown): x is Record<string, unknown> {
  return typeof x === "object" && x !== null && !Array.isArray(x);
}

export class ProtocolSession implements Subscriber {
  private readonly listenMap = new Map<string, Listen>();
  private readonly onDisconnect: OnDisconnectWrite[] = [];
  private frames: string[] | null = null;
  private expectedFrames = 0;
  private bufferedChars = 0;
  private auth: AuthState | null = null;
  private ended = false;

  constructor(private readonly o: SessionOptions) {}

  private now(): number {
    return this.o.now ? this.o.now() : Date.now();
  }

  /** Sends the server hello; the SDK sends nothing before it. */
  start(): void {
    this.o.database.subscribe(this);
    this.sendJson({ t: "c", d: { t: "h", d: { ts: this.now(), v: PROTOCOL_VERSION, h: this.o.host, s: this.o.sessionId } } });
  }

  /** The connection is gone: run its on-disconnect writes and stop its listens. */
  end(): void {
    if (this.ended) return;
    this.ended = true;
    this.o.database.unsubscribe(this);
    for (const w of this.onDisconnect.splice(0)) {
      try {
        if (w.kind === "set") this.o.database.write(w.path, w.data, w.caller);
        else this.o.database.merge(w.path, w.data, w.caller);
      } catch (err) {
        this.o.log?.(`on-disconnect write at ${pathToString(w.path)} failed: ${(err as Error).message}`);
      }
    }
  }

  listens(): Iterable<Listen> {
    return this.listenMap.values();
  }

  push(message: DataPush): void {
    this.sendJson({ t: "d", d: message });
  }

  /** One WebSocket text frame from the client. */
  receive(frame: string): void {
    if (this.frames !== null) {
      this.frames.push(frame);
      this.bufferedChars += frame.length;
      if (this.bufferedChars > MAX_MESSAGE_CHARS) {
        this.o.close(1009, "Message too large");
        return;
      }
      if (this.frames.length === this.expectedFrames) {
        const whole = this.frames.join("");
        this.frames = null;
        this.handleMessage(whole);
      }
      return;
    }
    // A short number announces how many frames the next message spans; "0" is a keep-alive.
    if (frame.length <= 6 && /^\d+$/.test(frame)) {
      const count = Number(frame);
      if (count > 0) {
        this.frames = [];
        this.expectedFrames = count;
        this.bufferedChars = 0;
      }
      return;
    }
    this.handleMessage(frame);
  }

  private sendJson(message: unknown): void {
    const text = JSON.stringify(message);
    this.o.log?.(`<- ${text}`);
    this.o.send(text);
  }

  private controlError(reason: string): void {
    this.sendJson({ t: "c", d: { t: "e", d: reason } });
  }

  private handleMessage(text: string): void {
    this.o.log?.(`-> ${text}`);
    let message: unknown;
    try {
      message = JSON.parse(text);
    } catch {
      this.controlError(`Invalid JSON message: ${text.slice(0, 100)}`);
      return;
    }
    if (!isObject(message) || !isObject(message.d)) {
      this.controlError('A message must be {"t": "c" or "d", "d": {…}}');
      return;
    }
    if (message.t === "c") {
      // Pings keep the connection healthy in the SDK's eyes; other control messages need no answer.
      if (message.d.t === "p") this.sendJson({ t: "c", d: { t: "o", d: {} } });
      return;
    }
    if (message.t !== "d") {
      this.controlError(`Unknown message layer ${JSON.stringify(message.t)}`);
      return;
    }
    const { r, a, b } = message.d;
    let response: Response;
    try {
      response = this.request(String(a), isObject(b) ? b : {});
    } catch (err) {
      response =
        err instanceof DatabaseError
          ? { s: err.status, d: err.message }
          : { s: "internal_error", d: `Internal error: ${(err as Error)?.message ?? String(err)}` };
    }
    if (r !== undefined) this.sendJson({ t: "d", d: { r, b: response } });
  }

  private request(action: string, body: Record<string, unknown>): Response {
    const ok = (d: unknown = {}): Response => ({ s: "ok", d });
    switch (action) {
      case "q": {
        const listen = this.listenOf(body);
        // A refused listen gets no data; the SDK cancels the listener.
        if (!this.o.database.mayRead(listen.path, this.caller())) throw permissionDenied();
        this.listenMap.set(listenKey(listen), listen);
        // The current value goes out before the answer; the SDK then marks the listen complete.
        this.push({ a: "d", b: { p: pathToString(listen.path), d: this.o.database.get(listen.path), ...tagOf(listen) } });
        return ok();
      }
      case "n":
        this.listenMap.delete(listenKey(this.listenOf(body)));
        return ok();
      // A put carrying "h" comes from a transaction: it only applies while the node still has that hash.
      case "p":
        this.o.database.write(parsePath(body.p), body.d, this.caller(), expectedHashOf(body));
        return ok();
      case "m":
        this.o.database.merge(parsePath(body.p), body.d, this.caller(), expectedHashOf(body));
        return ok();
      case "g":
        return ok(this.o.database.read(parsePath(body.p), this.caller()));
      case "auth":
      case "gauth": {
        const result = verifyCredential(body.cred, this.o.projectId, this.now());
        if (!result.ok) return { s: result.status, d: result.reason };
        this.auth = result.auth;
        this.rejudgeListens();
        return ok({ auth: this.auth.admin ? null : this.auth.claims, expires: this.auth.expires });
      }
      case "unauth":
        this.auth = null;
        this.rejudgeListens();
        return ok();
      case "o":
      case "om": {
        // Judged now, with the data and the credential of this moment, and again when it runs.
        const kind = action === "o" ? "set" : "merge";
        const path = parsePath(body.p);
        this.o.database.checkWrite(kind, path, body.d, this.caller());
        this.onDisconnect.push({ kind, path, data: body.d, caller: this.caller() });
        return ok();
      }
      case "oc": {
        const path = parsePath(body.p);
        for (let i = this.onDisconnect.length - 1; i >= 0; i--)
          if (contains(path, this.onDisconnect[i].path)) this.onDisconnect.splice(i, 1);
        return ok();
      }
      default:
        // Stats ("s"), app check and anything newer: answering keeps the SDK from waiting forever.
        return ok();
    }
  }

  private listenOf(body: Record<string, unknown>): Listen {
    const path = parsePath(body.p);
    return typeof body.t === "number" ? { path, tag: body.t, query: body.q } : { path };
  }

  /** Who this connection is in the eyes of the rules. */
  private caller(): Caller {
    if (this.auth?.admin) return SERVER;
    if (!this.auth || this.auth.uid === null) return client(null);
    const firebase = this.auth.claims.firebase as { sign_in_provider?: unknown } | undefined;
    const provider = typeof firebase?.sign_in_provider === "string" ? firebase.sign_in_provider : null;
    return client({ uid: this.auth.uid, provider, token: this.auth.claims });
  }

  /** After a change of credential (or on the database's request), listens the rules no longer allow are cancelled, as the real service does. */
  rejudgeListens(): void {
    for (const [key, listen] of this.listenMap) {
      if (this.o.database.mayRead(listen.path, this.caller())) continue;
      this.listenMap.delete(key);
      this.sendJson({ t: "d", d: { a: "c", b: { p: pathToString(listen.path), ...(listen.query !== undefined ? { q: [listen.query] } : {}) } } });
    }
  }

  /** The signed-in state of the connection. */
  authState(): AuthState | null {
    return this.auth;
  }
}

function expectedHashOf(body: Record<string, unknown>): string | undefined {
  if (body.h === undefined) return undefined;
  if (typeof body.h !== "string") throw badRequest("h: the hash of a transaction's write must be a string");
  return body.h;
}

function listenKey(l: Listen): string {
  return `${pathToString(l.path)}|${l.tag ?? ""}`;
}

function tagOf(l: Listen): { t?: number } {
  return l.tag === undefined ? {} : { t: l.tag };
}

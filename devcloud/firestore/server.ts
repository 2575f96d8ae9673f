// The local Firestore's HTTP server: CORS, body parsing and logging around
// the REST endpoints of api.ts.

import { createServer, type IncomingMessage, type ServerResponse } from "node:http";
import { type ClientGate, isOwnerCredential } from "../client-gate.ts";
import { debugEnabled, HOST } from "../config.ts";
import { BodyTooLargeError, corsHeaders, listen, logDebug, readBody } from "../net.ts";
import { FirestoreApi } from "./api.ts";
import { FirestoreError, invalidArgument } from "./errors.ts";
import type { FirestoreRules } from "./rules/engine.ts";
import { FirestoreStore } from "./store.ts";

export interface FirestoreOptions {
  host?: string;
  port: number;
  /** When given, only this project is served. */
  projectId?: string;
  /** The security rules; without them everyone may read and write everything. */
  rules?: FirestoreRules;
  /** When clients are admitted; without it, always. */
  gate?: ClientGate;
}

export interface FirestoreService {
  url: string;
  port: number;
  store: FirestoreStore;
  close(): Promise<void>;
}

// Firestore refuses requests above about 10 MiB; a little headroom for JSON.
const MAX_BODY_BYTES = 16 * 1024 * 1024;
const METHODS = "GET, POST, PUT, DELETE, OPTIONS";

export async function startFirestore(options: FirestoreOptions): Promise<FirestoreService> {
  const host = options.host ?? HOST;
  const store = new FirestoreStore();
  const api = new FirestoreApi(store, { projectId: options.projectId, rules: options.rules });
  const debug = debugEnabled();

  const server = createServer((req, res) => {
    // While the gate is closed a client's request meets a dead connection, as in an outage; during
    // a silent cut it waits unanswered until the cut ends. The emulator's own endpoints (clearing,
    // loading) are the cloud's side.
    const ownSide = isOwnerCredential(req.headers.authorization) || (req.url ?? "").startsWith("/emulator/");
    const gate = ownSide ? undefined : options.gate;
    if (gate && !gate.isOpen()) {
      res.destroy();
      return;
    }
    const answer = () => {
      if (res.destroyed) return;
      handle(api, req, res, debug).catch((err) => {
        // Only a failure while writing the answer gets here; the socket may be gone.
        if (debug) logDebug("firestore", `failed to answer: ${String(err)}`);
        res.destroy();
      });
    };
    if (gate?.isSilent()) void gate.whenAnswering().then(answer);
    else answer();
  });
  server.on("clientError", (_err, socket) => socket.destroy());
  const running = await listen(server, host, options.port, "Firestore service");
  return { ...running, store };
}

async function handle(api: FirestoreApi, req: IncomingMessage, res: ServerResponse, debug: boolean): Promise<void> {
  const cors = corsHeaders(req, METHODS);
  if (req.method === "OPTIONS") {
    res.writeHead(204, cors).end();
    return;
  }
  const url = new URL(req.url ?? "/", "http://localhost");
  let status: number;
  let body: unknown;
  let text = "";
  try {
    text = (await readBody(req, MAX_BODY_BYTES)).toString("utf8");
    ({ status, body } = api.handle({ method: req.method ?? "GET", path: url.pathname, body: parseJson(text), authorization: req.headers.authorization }));
  } catch (err) {
    const error =
      err instanceof FirestoreError
        ? err
        : err instanceof BodyTooLargeError
          ? invalidArgument(`Request payload size exceeds the limit: ${err.limit} bytes.`)
          : new FirestoreError("INTERNAL", String(err));
    ({ status, body } = { status: error.httpStatus, body: error.toBody() });
  }
  const out = typeof body === "string" ? body : JSON.stringify(body);
  if (debug) logDebug("firestore", `${req.method} ${req.url} ${text} -> ${status} ${out}`);
  res.writeHead(status, {
    ...cors,
    "content-type": typeof body === "string" ? "text/plain; charset=utf-8" : "application/json; charset=utf-8",
  });
  res.end(out);
}

function parseJson(text: string): unknown {
  if (text.trim() === "") return undefined;
  try {
    return JSON.parse(text);
  } catch (err) {
    throw invalidArgument(`Invalid JSON payload received: ${(err as Error).message}`);
  }
}

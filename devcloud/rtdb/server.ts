// The local Realtime Database's server: WebSocket connections at /.ws for the
// SDKs, the REST endpoints for everything else, one tree per namespace.

import { randomUUID } from "node:crypto";
import { createServer, type IncomingMessage, type ServerResponse } from "node:http";
import { type WebSocket, WebSocketServer } from "ws";
import { type ClientGate, isAdminSdkConnection, isOwnerCredential } from "../client-gate.ts";
import { DATABASE_NAMESPACE, debugEnabled, HOST, PROJECT_ID } from "../config.ts";
import { BodyTooLargeError, corsHeaders, listen, logDebug, readBody } from "../net.ts";
import { Database } from "./database.ts";
import { PushIdGenerator } from "./pushid.ts";
import { handleRest } from "./rest.ts";
import { DatabaseRules } from "./rules.ts";
import { ProtocolSession } from "./session.ts";

export interface DatabaseOptions {
  host?: string;
  port: number;
  /** ID tokens must be issued for this project. */
  projectId?: string;
  /** The namespace of requests that name none. */
  namespace?: string;
  /** The security rules of every namespace; without them everyone may read and write everything. */
  rules?: DatabaseRules;
  /** When clients are admitted; without it, always. */
  gate?: ClientGate;
}

export interface DatabaseService {
  url: string;
  port: number;
  /** The tree of a namespace, created empty on first use. */
  database(namespace?: string): Database;
  /** How many listens the students' open connections hold now (firebase-admin's not counted). */
  clientListens(): number;
  close(): Promise<void>;
}

const MAX_BODY_BYTES = 256 * 1024 * 1024;
const METHODS = "GET, PUT, PATCH, POST, DELETE, OPTIONS";
const LONG_POLLING_REFUSAL =
  "Long polling is not supported by this local Realtime Database; the client must use WebSockets (call forceWebSockets() before getDatabase()).";

export async function startDatabase(options: DatabaseOptions): Promise<DatabaseService> {
  const host = options.host ?? HOST;
  const projectId = options.projectId ?? PROJECT_ID;
  const defaultNamespace = options.namespace ?? DATABASE_NAMESPACE;
  const debug = debugEnabled();
  const databases = new Map<string, Database>();
  const pushIds = new PushIdGenerator();

  const databaseOf = (namespace = defaultNamespace): Database => {
    let db = databases.get(namespace);
    if (!db) databases.set(namespace, (db = new Database(Date.now, options.rules ?? DatabaseRules.open())));
    return db;
  };
  const namespaceOf = (url: URL) => url.searchParams.get("ns") || defaultNamespace;

  const server = createServer((req, res) => {
    handleHttp(req, res).catch((err) => {
      if (debug) logDebug("database", `failed to answer: ${String(err)}`);
      res.destroy();
    });
  });
  server.on("clientError", (_err, socket) => socket.destroy());

  async function handleHttp(req: IncomingMessage, res: ServerResponse): Promise<void> {
    const cors = corsHeaders(req, METHODS);
    const url = new URL(req.url ?? "/", "http://localhost");
    const reply = (status: number, body: string, type = "application/json; charset=utf-8") => {
      if (debug) logDebug("database", `${req.method} ${req.url} -> ${status} ${body.slice(0, 500)}`);
      res.writeHead(status, { ...cors, ...(body ? { "content-type": type } : {}) }).end(body);
    };
    // While the gate is closed a client's request meets a dead connection, as in an outage; during
    // a silent cut it waits unanswered until the cut ends.
    if (options.gate && !isOwnerCredential(req.headers.authorization)) {
      if (!options.gate.isOpen()) {
        res.destroy();
        return;
      }
      await options.gate.whenAnswering();
      if (res.destroyed) return;
    }
    if (req.method === "OPTIONS") return reply(204, "");
    if (url.pathname === "/.lp") return reply(501, LONG_POLLING_REFUSAL, "text/plain; charset=utf-8");
    if (url.pathname === "/.ws") return reply(426, JSON.stringify({ error: "Connect to /.ws with a WebSocket" }));
    let body: string;
    try {
      body = (await readBody(req, MAX_BODY_BYTES)).toString("utf8");
    } catch (err) {
      if (err instanceof BodyTooLargeError) return reply(413, JSON.stringify({ error: err.message }));
      throw err;
    }
    const namespace = namespaceOf(url);
    const auth = req.headers.authorization;
    const out = handleRest(
      { database: databaseOf(namespace), projectId, pushIds, now: Date.now },
      {
        method: req.method ?? "GET",
        path: url.pathname,
        query: url.searchParams,
        bearer: auth?.startsWith("Bearer ") ? auth.slice(7).trim() : null,
        body,
      },
    );
    reply(out.status, out.body);
  }

  const wss = new WebSocketServer({ noServer: true, maxPayload: MAX_BODY_BYTES });
  // The students' connections, which a network cut drops and a silent cut holds; firebase-admin's
  // are kept and pass.
  const clientSockets = new Set<WebSocket>();
  const clientSessions = new Set<ProtocolSession>();
  options.gate?.onCut(() => {
    for (const ws of clientSockets) ws.terminate();
  });
  server.on("upgrade", (req, socket, head) => {
    socket.on("error", () => socket.destroy());
    const admin = isAdminSdkConnection(req.headers["user-agent"]);
    const gate = admin ? undefined : options.gate;
    if (gate && !gate.isOpen()) {
      socket.destroy();
      return;
    }
    const url = new URL(req.url ?? "/", "http://localhost");
    if (url.pathname !== "/.ws") {
      socket.end("HTTP/1.1 404 Not Found\r\nContent-Type: text/plain\r\n\r\nWebSocket connections go to /.ws\n");
      return;
    }
    // During a silent cut the handshake waits unanswered, as a connection attempt whose packets
    // are lost does, and goes through once the cut ends if the client is still there.
    const accept = () => {
      if (socket.destroyed) return;
      wss.handleUpgrade(req, socket, head, (ws) => {
        const sessionId = randomUUID();
        const namespace = namespaceOf(url);
        const line = gate ? heldLine(gate, ws) : undefined;
        const session = new ProtocolSession({
          database: databaseOf(namespace),
          projectId,
          host: req.headers.host ?? `${host}:${running.port}`,
          sessionId,
          send: (text) => (line ? line.send(text) : ws.readyState === ws.OPEN && ws.send(text)),
          close: (code, reason) => ws.close(code, reason),
          log: debug ? (entry) => logDebug("database", `${sessionId.slice(0, 8)} ${entry.slice(0, 1000)}`) : undefined,
        });
        if (!admin) {
          clientSockets.add(ws);
          clientSessions.add(session);
          ws.on("close", () => {
            clientSockets.delete(ws);
            clientSessions.delete(session);
          });
        }
        ws.on("message", (data, isBinary) => {
          if (isBinary) {
            ws.close(1003, "Text frames only");
            return;
          }
          if (line) line.receive(data.toString(), (text) => session.receive(text));
          else session.receive(data.toString());
        });
        ws.on("close", () => {
          line?.end();
          session.end();
        });
        ws.on("error", () => session.end());
        session.start();
      });
    };
    if (gate?.isSilent()) void gate.whenAnswering().then(accept);
    else accept();
  });

  const running = await listen(server, host, options.port, "Realtime Database service");
  return {
    url: running.url,
    port: running.port,
    database: databaseOf,
    clientListens: () => {
      let count = 0;
      for (const session of clientSessions) for (const _ of session.listens()) count++;
      return count;
    },
    async close() {
      for (const client of wss.clients) client.terminate();
      await running.close();
      wss.close();
    },
  };
}

/**
 * A student's connection as the gate lets it through: during a silent cut what either side sends
 * is held, and once the cut ends it flows in order, the server's frames first (they were sent
 * first), as TCP delivers after an outage.
 */
function heldLine(gate: ClientGate, ws: WebSocket) {
  const outgoing: string[] = [];
  const incoming: { text: string; handle: (text: string) => void }[] = [];
  const write = (text: string) => {
    if (ws.readyState === ws.OPEN) ws.send(text);
  };
  const stop = gate.onAnswering(() => {
    for (const text of outgoing.splice(0)) write(text);
    for (const { text, handle } of incoming.splice(0)) handle(text);
  });
  return {
    send(text: string) {
      if (gate.isSilent() || outgoing.length > 0) outgoing.push(text);
      else write(text);
    },
    receive(text: string, handle: (text: string) => void) {
      if (gate.isSilent() || incoming.length > 0) incoming.push({ text, handle });
      else handle(text);
    },
    end: stop,
  };
}

// HTTP plumbing shared by the local services: listening with a clear error
// when the port is taken, closing promptly, reading bodies with a size cap
// and the CORS headers the app's own origin (qlm://localhost) needs.

import type { IncomingMessage, Server } from "node:http";
import type { AddressInfo, Socket } from "node:net";

export interface RunningServer {
  url: string;
  port: number;
  close(): Promise<void>;
}

export class BodyTooLargeError extends Error {
  constructor(readonly limit: number) {
    super(`Request body exceeds the limit of ${limit} bytes`);
  }
}

/** Starts `server` on host:port; the promise rejects with a readable message on failure. */
export async function listen(server: Server, host: string, port: number, service: string): Promise<RunningServer> {
  const sockets = new Set<Socket>();
  server.on("connection", (socket) => {
    sockets.add(socket);
    socket.on("close", () => sockets.delete(socket));
  });
  await new Promise<void>((resolve, reject) => {
    const onError = (err: NodeJS.ErrnoException) => {
      server.off("listening", onListening);
      if (err.code === "EADDRINUSE") reject(new Error(`Port ${port} is already in use (${service} wanted ${host}:${port})`));
      else if (err.code === "EACCES") reject(new Error(`No permission to listen on ${host}:${port} (${service})`));
      else if (err.code === "EADDRNOTAVAIL") reject(new Error(`Address ${host} is not available on this machine (${service})`));
      else reject(new Error(`${service} could not listen on ${host}:${port}: ${err.message}`));
    };
    const onListening = () => {
      server.off("error", onError);
      resolve();
    };
    server.once("error", onError);
    server.once("listening", onListening);
    server.listen(port, host);
  });
  const actualPort = (server.address() as AddressInfo).port;
  let closing: Promise<void> | null = null;
  return {
    url: `http://${host}:${actualPort}`,
    port: actualPort,
    close() {
      closing ??= new Promise<void>((resolve) => {
        server.close(() => resolve());
        // Keep-alive and upgraded connections would hold close() open forever.
        for (const socket of sockets) socket.destroy();
      });
      return closing;
    },
  };
}

/** Reads the whole request body, refusing more than `limit` bytes. */
export function readBody(req: IncomingMessage, limit: number): Promise<Buffer> {
  return new Promise((resolve, reject) => {
    const chunks: Buffer[] = [];
    let size = 0;
    req.on("data", (chunk: Buffer) => {
      size += chunk.length;
      if (size > limit) {
        reject(new BodyTooLargeError(limit));
        req.resume();
        return;
      }
      chunks.push(chunk);
    });
    req.on("end", () => resolve(Buffer.concat(chunks)));
    req.on("error", reject);
  });
}

// Headers the Firebase SDKs send. Browsers only let a request carry the
// headers the preflight answer names; "*" would not cover Authorization.
const ALLOWED_HEADERS = [
  "authorization",
  "content-type",
  "google-cloud-resource-prefix",
  "x-goog-api-client",
  "x-goog-request-params",
  "x-firebase-gmpid",
  "x-firebase-appcheck",
  "x-firebase-client",
  "x-goog-authuser",
  "x-http-method-override",
];

/** CORS answer for any origin (the origin is echoed, so qlm://localhost works too). */
export function corsHeaders(req: IncomingMessage, methods: string): Record<string, string> {
  const origin = req.headers.origin;
  if (!origin) return {};
  const requested = String(req.headers["access-control-request-headers"] ?? "")
    .split(",")
    .map((h) => h.trim().toLowerCase())
    .filter(Boolean);
  const headers: Record<string, string> = {
    "access-control-allow-origin": origin,
    "access-control-allow-credentials": "true",
    "access-control-allow-methods": methods,
    "access-control-allow-headers": [...new Set([...ALLOWED_HEADERS, ...requested])].join(", "),
    "access-control-max-age": "86400",
    vary: "Origin",
  };
  if (req.headers["access-control-request-private-network"] === "true") headers["access-control-allow-private-network"] = "true";
  return headers;
}

export function logDebug(service: string, message: string): void {
  process.stderr.write(`[${service}] ${message}\n`);
}

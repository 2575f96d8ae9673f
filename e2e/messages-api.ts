// A local stand-in for the Messages API that the teaching assistant calls: the program reaches it
// through QLM_ANTHROPIC_BASE_URL. It records every request and answers each with the next reply
// the journey has queued (or a fixed text).

import { createServer, type IncomingHttpHeaders } from "node:http";
import type { AddressInfo } from "node:net";

export interface ReceivedMessagesRequest {
  method: string;
  path: string;
  headers: IncomingHttpHeaders;
  body: { system?: string; messages?: { role: string; content: string }[]; [key: string]: unknown };
}

export interface MessagesStandIn {
  /** The base address to give the program. */
  url: string;
  requests: ReceivedMessagesRequest[];
  /**
   * Queues the text of the next answer, sent once `gate` settles (at once without one); with
   * nothing queued the answer is "No answer queued."
   */
  answerNext(text: string, gate?: Promise<void>): void;
  /** Makes the next request fail with this HTTP status and body. */
  failNext(status: number, body: string): void;
  stop(): Promise<void>;
}

export async function startMessagesStandIn(): Promise<MessagesStandIn> {
  const requests: ReceivedMessagesRequest[] = [];
  const queued: { status: number; body: string; gate?: Promise<void> }[] = [];
  const server = createServer((request, response) => {
    const chunks: Buffer[] = [];
    request.on("data", (chunk: Buffer) => chunks.push(chunk));
    request.on("end", () => {
      let body: ReceivedMessagesRequest["body"] = {};
      try {
        body = JSON.parse(Buffer.concat(chunks).toString("utf8"));
      } catch {
        // kept empty: the journey's assertions on the body then fail with a clear difference
      }
      requests.push({ method: request.method ?? "", path: request.url ?? "", headers: request.headers, body });
      const reply = queued.shift() ?? { status: 200, body: JSON.stringify({ content: [{ type: "text", text: "No answer queued." }] }) };
      void Promise.resolve(reply.gate).finally(() => {
        response.writeHead(reply.status, { "content-type": "application/json" });
        response.end(reply.body);
      });
    });
  });
  await new Promise<void>((resolve) => server.listen(0, "127.0.0.1", resolve));
  const { port } = server.address() as AddressInfo;
  return {
    url: `http://127.0.0.1:${port}`,
    requests,
    answerNext: (text, gate) => queued.push({ status: 200, body: JSON.stringify({ content: [{ type: "text", text }] }), gate }),
    failNext: (status, body) => queued.push({ status, body }),
    stop: () => new Promise<void>((resolve) => server.close(() => resolve())),
  };
}

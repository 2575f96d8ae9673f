// A stand-in for the model service's Messages API on a loopback port, for journeys that use the
// teaching-assistant chat: it records each request body and answers with a fixed text. Give the
// program `modelEnv(model)` so its assistant command talks to it.

import { createServer, type Server } from "node:http";

export interface MessagesRequest {
  system: string;
  messages: { role: string; content: string }[];
}

export interface FakeModel {
  url: string;
  /** Every request body received, oldest first. */
  requests: MessagesRequest[];
  close(): Promise<void>;
}

export async function startFakeModel(answer: string): Promise<FakeModel> {
  const requests: MessagesRequest[] = [];
  const server: Server = createServer((req, res) => {
    let body = "";
    req.on("data", (chunk) => (body += chunk));
    req.on("end", () => {
      if (req.method !== "POST" || req.url !== "/v1/messages") {
        res.writeHead(404).end();
        return;
      }
      requests.push(JSON.parse(body) as MessagesRequest);
      res.writeHead(200, { "content-type": "application/json" });
      res.end(JSON.stringify({ content: [{ type: "text", text: answer }] }));
    });
  });
  await new Promise<void>((resolve) => server.listen(0, "127.0.0.1", resolve));
  const { port } = server.address() as { port: number };
  return {
    url: `http://127.0.0.1:${port}`,
    requests,
    close: () => new Promise((resolve) => server.close(() => resolve())),
  };
}

/** The environment that points the program's assistant at `model`, with a key it accepts. */
export function modelEnv(model: FakeModel): Record<string, string> {
  // A proxy of the machine must not stand between the program and a loopback address.
  return { ANTHROPIC_API_KEY: "e2e-test-key", QLM_ANTHROPIC_BASE_URL: model.url, no_proxy: "127.0.0.1", NO_PROXY: "127.0.0.1" };
}

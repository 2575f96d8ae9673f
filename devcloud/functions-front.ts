// The address the students' clients call the Cloud Functions at: a pass-through to firebase-tools'
// Functions emulator, which listens on an address of its own. The client gate governs it as it
// governs our own services, so a network cut also cuts a student off from the functions (their
// access check among them): refused at once, or held unanswered during a silent cut.

import { createServer, request } from "node:http";
import type { ClientGate } from "./client-gate.ts";
import { listen, type RunningServer } from "./net.ts";

export interface FunctionsFrontOptions {
  host: string;
  port: number;
  /** Where the Functions emulator itself listens. */
  emulator: { host: string; port: number };
  gate: ClientGate;
}

export async function startFunctionsFront(options: FunctionsFrontOptions): Promise<RunningServer> {
  const { gate, emulator } = options;
  const server = createServer((req, res) => {
    if (!gate.isOpen()) {
      res.destroy();
      return;
    }
    const pass = () => {
      if (res.destroyed) return;
      const upstream = request(
        { host: emulator.host, port: emulator.port, method: req.method, path: req.url, headers: req.headers },
        (answer) => {
          res.writeHead(answer.statusCode ?? 502, answer.headers);
          answer.pipe(res);
        },
      );
      upstream.on("error", () => res.destroy());
      req.pipe(upstream);
    };
    if (gate.isSilent()) void gate.whenAnswering().then(pass);
    else pass();
  });
  server.on("clientError", (_err, socket) => socket.destroy());
  return listen(server, options.host, options.port, "Functions (the students' address)");
}

// Checks, before anything starts, that every port the local cloud needs is free, so a
// start fails at once with the names of the ports in the way instead of half-way through.

import { createServer } from "node:net";

export interface NeededPort {
  port: number;
  role: string;
}

function isFree(host: string, port: number): Promise<boolean> {
  return new Promise((resolve, reject) => {
    const probe = createServer();
    probe.once("error", (error: NodeJS.ErrnoException) => {
      if (error.code === "EADDRINUSE" || error.code === "EACCES") resolve(false);
      else reject(error);
    });
    probe.listen({ host, port, exclusive: true }, () => probe.close(() => resolve(true)));
  });
}

/** Throws one error naming every needed port that is already taken. */
export async function assertPortsFree(host: string, ports: readonly NeededPort[]): Promise<void> {
  const taken: NeededPort[] = [];
  for (const needed of ports) {
    if (!(await isFree(host, needed.port))) taken.push(needed);
  }
  if (taken.length > 0) {
    const list = taken.map((t) => `${host}:${t.port} (${t.role})`).join(", ");
    throw new Error(
      `Cannot start the local cloud: ${taken.length === 1 ? "this port is" : "these ports are"} already in use: ${list}. ` +
        "Another local cloud or program is running; stop it first.",
    );
  }
}

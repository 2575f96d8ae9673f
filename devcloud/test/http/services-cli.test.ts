// The one-command start: both services come up, stop cleanly on SIGTERM, and
// a port already taken ends the program with a readable message.

import { spawn } from "node:child_process";
import { createServer } from "node:net";
import { fileURLToPath } from "node:url";
import { describe, expect, it } from "vitest";

const repoRoot = fileURLToPath(new URL("../../..", import.meta.url));

function run(args: string[]) {
  const child = spawn(process.execPath, ["--import", "tsx", "devcloud/services.ts", ...args], { cwd: repoRoot, stdio: ["ignore", "pipe", "pipe"] });
  let stdout = "";
  let stderr = "";
  child.stdout.on("data", (c) => (stdout += c));
  child.stderr.on("data", (c) => (stderr += c));
  const exited = new Promise<number | null>((resolve) => child.on("exit", (code) => resolve(code)));
  const ready = new Promise<void>((resolve, reject) => {
    child.stdout.on("data", () => stdout.includes("Ready.") && resolve());
    void exited.then(() => reject(new Error(`exited before ready: ${stderr}`)));
  });
  ready.catch(() => {}); // awaited only by the tests that expect a start

  return { child, exited, ready, out: () => stdout, err: () => stderr };
}

describe("tsx devcloud/services.ts", () => {
  it("serves both services and stops cleanly on SIGTERM", async () => {
    const p = run(["--firestore-port", "0", "--database-port", "0"]);
    await p.ready;
    const firestoreUrl = /Firestore:\s+(http:\/\/\S+)/.exec(p.out())![1];
    const databaseUrl = /Realtime Database:\s+(http:\/\/[^?\s]+)/.exec(p.out())![1];
    expect(await (await fetch(firestoreUrl)).text()).toBe("Ok");
    expect(await (await fetch(`${databaseUrl}/.json`)).json()).toBeNull();
    p.child.kill("SIGTERM");
    expect(await p.exited).toBe(0);
    expect(p.out()).toContain("SIGTERM: stopping.");
  });

  it("exits with status 1 and names the port when it is taken", async () => {
    const blocker = createServer();
    await new Promise<void>((resolve) => blocker.listen(0, "127.0.0.1", resolve));
    const port = (blocker.address() as { port: number }).port;
    try {
      const p = run(["--firestore-port", "0", "--database-port", String(port)]);
      expect(await p.exited).toBe(1);
      expect(p.err()).toContain(`Port ${port} is already in use`);
    } finally {
      blocker.close();
    }
  });
});

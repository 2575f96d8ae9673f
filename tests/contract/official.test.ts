// The Firestore part of the contract table against Google's own Firestore
// emulator, when a machine has it (its jar in the firebase-tools cache and
// Java 21 or newer). This keeps the local service honest; elsewhere it skips.

import { type ChildProcess, spawn, spawnSync } from "node:child_process";
import { existsSync, readdirSync } from "node:fs";
import { createServer } from "node:net";
import { homedir } from "node:os";
import { join } from "node:path";
import { deleteApp } from "firebase/app";
import { connectFirestoreEmulator, getFirestore } from "firebase/firestore/lite";
import { afterAll, beforeAll, describe, it } from "vitest";
import { clientApp, PROJECT } from "./env.ts";
import { type ContractEnv, contractCases, runCase } from "./table.ts";

function findEmulatorJar(): string | null {
  const dir = process.env.FIREBASE_EMULATORS_PATH ?? join(homedir(), ".cache", "firebase", "emulators");
  if (!existsSync(dir)) return null;
  const jar = readdirSync(dir).find((f) => /^cloud-firestore-emulator-v[\d.]+\.jar$/.test(f));
  return jar ? join(dir, jar) : null;
}

function javaMajorVersion(): number {
  // java -version prints to stderr; a missing java gives an error and no output.
  const result = spawnSync("java", ["-version"], { encoding: "utf8" });
  return Number(/version "(\d+)/.exec(`${result.stderr ?? ""}${result.stdout ?? ""}`)?.[1] ?? 0);
}

const jar = findEmulatorJar();
const available = jar !== null && javaMajorVersion() >= 21;
if (!available) console.log("Official Firestore emulator not installed (needs its jar and Java 21+): skipping its contract run.");

async function freePort(): Promise<number> {
  const s = createServer();
  await new Promise<void>((r) => s.listen(0, "127.0.0.1", r));
  const port = (s.address() as { port: number }).port;
  await new Promise<void>((r) => s.close(() => r()));
  return port;
}

describe.runIf(available)("Firestore contract against the official emulator", () => {
  let emulator: ChildProcess;
  let env: ContractEnv;
  const app = clientApp("contract-official");

  beforeAll(async () => {
    const port = await freePort();
    emulator = spawn("java", ["-jar", jar!, "--host", "127.0.0.1", "--port", String(port), "--project_id", PROJECT], { stdio: "ignore" });
    // Bounded wait for the emulator to answer its root path.
    for (let i = 0; ; i++) {
      if (i === 120) throw new Error("the official Firestore emulator did not start within 60 s");
      const up = await fetch(`http://127.0.0.1:${port}/`).then((r) => r.ok, () => false);
      if (up) break;
      await new Promise((r) => setTimeout(r, 500));
    }
    const firestore = getFirestore(app);
    connectFirestoreEmulator(firestore, "127.0.0.1", port);
    const unused = () => Promise.reject(new Error("not used by Firestore cases"));
    env = {
      firestore,
      database: null as never,
      secondWriter: { set: unused, update: unused, remove: unused },
      async clearFirestore() {
        await fetch(`http://127.0.0.1:${port}/emulator/v1/projects/${PROJECT}/databases/(default)/documents`, { method: "DELETE" });
      },
      clearDatabase: unused,
    };
  });

  afterAll(async () => {
    await deleteApp(app);
    emulator?.kill();
  });

  for (const c of contractCases.filter((c) => c.service === "firestore")) it(c.name, () => runCase(c, env));
});

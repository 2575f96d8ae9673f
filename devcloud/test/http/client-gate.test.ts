// The gate in front of the local services over real sockets: students' connections are refused
// until the data are loaded and for the length of a network cut, which also drops those already
// open; the cloud's own side (firebase-admin, the owner credential) passes throughout.

import { afterAll, beforeAll, describe, expect, it } from "vitest";
import WebSocket from "ws";
import { ClientGate } from "../../client-gate.ts";
import { type FirestoreService, startFirestore } from "../../firestore/server.ts";
import { type DatabaseService, startDatabase } from "../../rtdb/server.ts";

const ADMIN_AGENT = "Firebase/5/12.0.0/linux/AdminNode";

let gate: ClientGate;
let db: DatabaseService;
let fs: FirestoreService;

beforeAll(async () => {
  gate = new ClientGate({ loaded: false });
  db = await startDatabase({ host: "127.0.0.1", port: 0, gate });
  fs = await startFirestore({ host: "127.0.0.1", port: 0, projectId: "demo-qlm", gate });
});
afterAll(async () => {
  await db?.close();
  await fs?.close();
});

/** Opens a database connection; answers it once the server's hello arrived, or "refused". */
function connect(userAgent?: string): Promise<WebSocket | "refused"> {
  return new Promise((resolve) => {
    const ws = new WebSocket(`${db.url.replace("http", "ws")}/.ws?ns=demo-qlm&v=5`, { headers: userAgent ? { "user-agent": userAgent } : {} });
    ws.once("message", () => resolve(ws));
    ws.once("error", () => resolve("refused"));
    ws.once("close", () => resolve("refused"));
  });
}

const closed = (ws: WebSocket) => new Promise<void>((resolve) => (ws.readyState === ws.CLOSED ? resolve() : ws.once("close", () => resolve())));

async function firestoreAnswers(owner: boolean): Promise<boolean> {
  try {
    const response = await fetch(`${fs.url}/v1/projects/demo-qlm/databases/(default)/documents:batchGet`, {
      method: "POST",
      body: '{"documents":[]}',
      headers: owner ? { authorization: "Bearer owner" } : {},
    });
    return response.ok;
  } catch {
    return false;
  }
}

describe("client gate", () => {
  it("refuses students until the data are loaded, and never the cloud's own side", async () => {
    expect(await connect()).toBe("refused");
    expect(await firestoreAnswers(false)).toBe(false);
    const admin = await connect(ADMIN_AGENT);
    expect(admin).not.toBe("refused");
    expect(await firestoreAnswers(true)).toBe(true);
    (admin as WebSocket).close();

    gate.markLoaded();
    const student = await connect();
    expect(student).not.toBe("refused");
    expect(await firestoreAnswers(false)).toBe(true);
    (student as WebSocket).close();
  });

  it("a network cut drops students' connections, refuses new ones for its length, and keeps firebase-admin's", async () => {
    const student = (await connect()) as WebSocket;
    const admin = (await connect(ADMIN_AGENT)) as WebSocket;
    const until = gate.cut(1_500);
    await closed(student);
    expect(admin.readyState).toBe(WebSocket.OPEN);
    expect(await connect()).toBe("refused");
    expect(await firestoreAnswers(false)).toBe(false);
    expect(await firestoreAnswers(true)).toBe(true);

    await new Promise((r) => setTimeout(r, Math.max(until - Date.now(), 0) + 50));
    const back = await connect();
    expect(back).not.toBe("refused");
    expect(await firestoreAnswers(false)).toBe(true);
    (back as WebSocket).close();
    admin.close();
  });

  it.each([-1, Number.NaN, Infinity])("refuses a cut of %s ms", (ms) => {
    expect(() => gate.cut(ms)).toThrow("A network cut needs a length in milliseconds");
  });
});

// The gate in front of the local services over real sockets: students' connections are refused
// until the data are loaded and for the length of a network cut, which also drops those already
// open; during a silent cut they stay open and nothing is answered until it ends; the cloud's own
// side (firebase-admin, the owner credential) passes throughout.

import { afterAll, beforeAll, describe, expect, it } from "vitest";
import WebSocket from "ws";
import { ClientGate } from "../../client-gate.ts";
import { createServer } from "node:http";
import { type FirestoreService, startFirestore } from "../../firestore/server.ts";
import { startFunctionsFront } from "../../functions-front.ts";
import { listen, type RunningServer } from "../../net.ts";
import { type DatabaseService, startDatabase } from "../../rtdb/server.ts";

const ADMIN_AGENT = "Firebase/5/12.0.0/linux/AdminNode";

let gate: ClientGate;
let db: DatabaseService;
let fs: FirestoreService;
let functionsEmulator: RunningServer;
let functions: RunningServer;

beforeAll(async () => {
  gate = new ClientGate({ loaded: false });
  db = await startDatabase({ host: "127.0.0.1", port: 0, gate });
  fs = await startFirestore({ host: "127.0.0.1", port: 0, projectId: "demo-qlm", gate });
  // Stands in for firebase-tools' Functions emulator: echoes what it was sent.
  const echo = createServer((req, res) => {
    let body = "";
    req.on("data", (chunk) => (body += chunk));
    req.on("end", () => res.writeHead(200, { "content-type": "text/plain", "x-path": req.url ?? "" }).end(`${req.method} ${body}`));
  });
  functionsEmulator = await listen(echo, "127.0.0.1", 0, "stand-in");
  functions = await startFunctionsFront({ host: "127.0.0.1", port: 0, emulator: { host: "127.0.0.1", port: functionsEmulator.port }, gate });
});
afterAll(async () => {
  await db?.close();
  await fs?.close();
  await functions?.close();
  await functionsEmulator?.close();
});

async function functionAnswer(): Promise<string> {
  try {
    const response = await fetch(`${functions.url}/demo-qlm/us-central1/getStudentAccess`, { method: "POST", body: '{"data":null}' });
    return `${response.headers.get("x-path")} ${await response.text()}`;
  } catch {
    return "refused";
  }
}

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

  it("counts the listens of students' open connections, not firebase-admin's", async () => {
    gate.endCuts();
    const student = (await connect()) as WebSocket;
    const admin = (await connect(ADMIN_AGENT)) as WebSocket;
    const listen = (ws: WebSocket, r: number, p: string) => ws.send(JSON.stringify({ t: "d", d: { r, a: "q", b: { p, h: "" } } }));
    listen(student, 1, "/a");
    listen(student, 2, "/b");
    listen(admin, 1, "/a");
    await new Promise((r) => setTimeout(r, 100));
    expect(db.clientListens()).toBe(2);
    student.send(JSON.stringify({ t: "d", d: { r: 3, a: "n", b: { p: "/a" } } }));
    await new Promise((r) => setTimeout(r, 100));
    expect(db.clientListens()).toBe(1);
    student.close();
    await closed(student);
    expect(db.clientListens()).toBe(0);
    admin.close();
  });

  it("a silent cut keeps students' connections open but answers nothing until it ends, then everything held flows", async () => {
    const student = (await connect()) as WebSocket;
    const frames: string[] = [];
    student.on("message", (data) => frames.push(String(data)));
    const request = (r: number) => student.send(JSON.stringify({ t: "d", d: { r, a: "g", b: { p: "/x" } } }));
    gate.cutSilently(60_000);
    request(1);
    db.database("demo-qlm").set(["x"], 1);
    const lateArrival = connect();
    const firestoreLater = firestoreAnswers(false);
    const adminMeanwhile = await connect(ADMIN_AGENT);
    expect(adminMeanwhile).not.toBe("refused");
    expect(await firestoreAnswers(true)).toBe(true);
    await new Promise((r) => setTimeout(r, 300));
    expect([frames, student.readyState]).toEqual([[], WebSocket.OPEN]);

    gate.endCuts();
    expect(await firestoreLater).toBe(true);
    const late = await lateArrival;
    expect(late).not.toBe("refused");
    await new Promise((r) => setTimeout(r, 100));
    expect(frames.map((f) => JSON.parse(f).d.b)).toEqual([{ s: "ok", d: 1 }]);
    request(2);
    await new Promise((r) => setTimeout(r, 100));
    expect(frames).toHaveLength(2);
    for (const ws of [student, late, adminMeanwhile]) (ws as WebSocket).close();
  });

  it("the functions' pass-through forwards calls, refuses them during a cut and holds them during a silent one", async () => {
    gate.endCuts();
    const answered = "/demo-qlm/us-central1/getStudentAccess POST {\"data\":null}";
    expect(await functionAnswer()).toBe(answered);
    gate.cut(60_000);
    expect(await functionAnswer()).toBe("refused");
    gate.endCuts();
    gate.cutSilently(60_000);
    let settled = false;
    const held = functionAnswer().finally(() => (settled = true));
    await new Promise((r) => setTimeout(r, 300));
    expect(settled).toBe(false);
    gate.endCuts();
    expect(await held).toBe(answered);
  });

  it.each([-1, Number.NaN, Infinity, 600_001])("refuses a cut of %s ms", (ms) => {
    expect(() => gate.cut(ms)).toThrow("A network cut needs a length in milliseconds");
    expect(() => gate.cutSilently(ms)).toThrow("A network cut needs a length in milliseconds");
  });
});

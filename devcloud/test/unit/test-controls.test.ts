import { describe, expect, it } from "vitest";
import { ClientGate } from "../../client-gate.ts";
import { Database } from "../../rtdb/database.ts";
import { DatabaseRules } from "../../rtdb/rules.ts";
import { ProtocolSession } from "../../rtdb/session.ts";
import { handleControl } from "../../test-controls.ts";
import { studentAccessFromRoster } from "../../../cloud/functions/src/enrollment.js";

const NOW = 1_700_000_000_000;

// A course's session node open to students whose access copy lists the course: the shape of the
// cloud's own rules, kept small.
const RULES = JSON.stringify({
  rules: {
    sessions: { $courseId: { ".read": "auth != null && root.child('access/' + auth.uid + '/' + $courseId).val() === true" } },
  },
});

function setUp() {
  const database = new Database(() => NOW, DatabaseRules.parse(RULES));
  database.set(["enrollments", "ann@example,com"], { fullAccess: false, courseIds: ["py", "web"] });
  // What the roster sync keeps, reduced to what these rules read.
  database.observe(() => {
    const courses = Object.fromEntries(studentAccessFromRoster(database.get(["enrollments", "ann@example,com"])).courseIds.map((id: string) => [id, true]));
    if (JSON.stringify(database.get(["access", "ann"])) !== JSON.stringify(Object.keys(courses).length ? courses : null)) {
      database.set(["access", "ann"], Object.keys(courses).length ? courses : null);
    }
  });
  database.set(["enrollments", "ann@example,com", "fullAccess"], false);
  const gate = new ClientGate({}, () => NOW);
  const control = (method: string, path: string) => handleControl(method, new URL(`http://site${path}`), { gate, database, clientListens: () => 3 });
  return { database, gate, control };
}

/** A student's connection listening at sessions/py. */
function listeningStudent(database: Database) {
  const sent: { t: string; d: { a?: string; b?: unknown } }[] = [];
  const session = new ProtocolSession({ database, projectId: "demo-qlm", host: "h", sessionId: "s", send: (t) => sent.push(JSON.parse(t)), close: () => {}, now: () => NOW });
  session.start();
  const token = { uid: "ann", email: "ann@example.com", email_verified: true, iat: NOW / 1000, exp: NOW / 1000 + 3600, aud: "demo-qlm", iss: "https://securetoken.google.com/demo-qlm", sub: "ann" };
  const cred = `${Buffer.from('{"alg":"none"}').toString("base64url")}.${Buffer.from(JSON.stringify(token)).toString("base64url")}.`;
  session.receive(JSON.stringify({ t: "d", d: { r: 1, a: "auth", b: { cred } } }));
  session.receive(JSON.stringify({ t: "d", d: { r: 2, a: "q", b: { p: "/sessions/py", h: "" } } }));
  const cancels = () => sent.filter((m) => m.t === "d" && m.d.a === "c").map((m) => m.d.b);
  const answer = (r: number) => sent.find((m) => (m.d as { r?: number }).r === r)?.d.b;
  return { cancels, answer, session };
}

describe("local cloud test controls", () => {
  it.each([
    ["GET", "/local-cloud/network-cut?ms=10", 405],
    ["POST", "/local-cloud/network-cut", 400],
    ["POST", "/local-cloud/network-cut?ms=-5", 400],
    ["POST", "/local-cloud/network-cut?ms=1.5", 400],
    ["POST", "/local-cloud/network-cut?ms=600001", 400],
    ["GET", "/local-cloud/silent-cut?ms=10", 405],
    ["POST", "/local-cloud/silent-cut?ms=x", 400],
    ["GET", "/local-cloud/cuts-end", 405],
    ["POST", "/local-cloud/listeners", 405],
    ["POST", "/local-cloud/course-access?email=ann@example.com&course=py", 400],
    ["POST", "/local-cloud/course-access?email=bob@example.com&course=py&open=false", 400],
  ])("%s %s answers %d", (method, path, status) => {
    expect(setUp().control(method, path)?.status).toBe(status);
  });

  it("leaves other addresses alone", () => {
    expect(setUp().control("GET", "/local-cloud/status")).toBeNull();
  });

  it("a network cut closes the gate for its length and answers when it ends; ending the cuts opens it", () => {
    const { gate, control } = setUp();
    expect(control("POST", "/local-cloud/network-cut?ms=20000")).toEqual({ status: 200, body: { until: NOW + 20_000 } });
    expect(gate.isOpen()).toBe(false);
    expect(control("POST", "/local-cloud/cuts-end")?.status).toBe(200);
    expect(gate.isOpen()).toBe(true);
  });

  it("a silent cut holds the gate open but silent; ending the cuts lets traffic flow", () => {
    const { gate, control } = setUp();
    expect(control("POST", "/local-cloud/silent-cut?ms=20000")).toEqual({ status: 200, body: { until: NOW + 20_000 } });
    expect([gate.isOpen(), gate.isSilent()]).toEqual([true, true]);
    control("POST", "/local-cloud/cuts-end");
    expect(gate.isSilent()).toBe(false);
  });

  it("counts the students' open listens", () => {
    expect(setUp().control("GET", "/local-cloud/listeners")).toEqual({ status: 200, body: { listeners: 3 } });
  });

  it("taking a course away cancels the student's listen at once; giving it back lets a new listen through", () => {
    const { database, control } = setUp();
    const student = listeningStudent(database);
    expect(student.answer(2)).toEqual({ s: "ok", d: {} });

    expect(control("POST", "/local-cloud/course-access?email=ann@example.com&course=py&open=false")).toEqual({
      status: 200,
      body: { email: "ann@example.com", courseIds: ["web"] },
    });
    expect(student.cancels()).toEqual([{ p: "/sessions/py" }]);
    student.session.receive(JSON.stringify({ t: "d", d: { r: 3, a: "q", b: { p: "/sessions/py", h: "" } } }));
    expect(student.answer(3)).toMatchObject({ s: "permission_denied" });

    expect(control("POST", "/local-cloud/course-access?email=ann@example.com&course=py&open=true")?.body).toEqual({ email: "ann@example.com", courseIds: ["web", "py"] });
    student.session.receive(JSON.stringify({ t: "d", d: { r: 4, a: "q", b: { p: "/sessions/py", h: "" } } }));
    expect(student.answer(4)).toEqual({ s: "ok", d: {} });
  });
});

// The instructor console against the local services (on free ports) loaded with the demo data
// set: what each command writes, that a refused command writes nothing, and the scripted class.

import { mkdtempSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, beforeAll, beforeEach, describe, expect, it } from "vitest";
import type { Command } from "../../instructor/arguments.ts";
import { InstructorConsole } from "../../instructor/console.ts";
import { InstructorError } from "../../instructor/errors.ts";
import { runClassScript } from "../../instructor/script.ts";
import { CLASS_SCRIPTS } from "../../instructor/class-script.ts";
import { LIVE_COURSE_ID } from "../../seed/catalogue.ts";
import { loadCatalogue, loadDatabase, type SeedTargets } from "../../seed/load.ts";
import { startServices, type Services } from "../../services.ts";

const NAMESPACE = "demo-qlm-default-rtdb";
const NOW = Date.parse("2025-03-03T09:00:00Z");

let services: Services;
let targets: SeedTargets;
let instructor: InstructorConsole;
const files = mkdtempSync(join(tmpdir(), "qlm-instructor-"));

async function tree(): Promise<Record<string, unknown>> {
  const response = await fetch(`${targets.databaseUrl}/.json?ns=${NAMESPACE}`, { headers: { authorization: "Bearer owner" } });
  return (await response.json()) as Record<string, unknown>;
}

async function node(path: string): Promise<unknown> {
  const response = await fetch(`${targets.databaseUrl}/${path}.json?ns=${NAMESPACE}`, { headers: { authorization: "Bearer owner" } });
  return response.json();
}

const run = (command: Command) => instructor.run(command);

beforeAll(async () => {
  services = await startServices({ firestorePort: 0, databasePort: 0 });
  targets = { projectId: "demo-qlm", firestoreUrl: services.firestore.url, databaseUrl: services.database.url, databaseNamespace: NAMESPACE };
  await loadCatalogue(targets);
  instructor = await InstructorConsole.open({
    courseId: LIVE_COURSE_ID,
    local: { firestoreHost: new URL(services.firestore.url).host, databaseHost: new URL(services.database.url).host },
    now: () => NOW,
  });
});

beforeEach(async () => {
  await loadDatabase(targets, NOW);
});

afterAll(async () => {
  await instructor?.close();
  await services?.close();
});

describe("the instructor console", () => {
  it("reads the course's lessons in teaching order", () => {
    expect(instructor.outline.lessons.map((l) => [l.id, l.steps.length])).toEqual([
      ["py-variables", 3],
      ["py-loops", 2],
      ["py-functions", 3],
    ]);
  });

  it("goes live, moves through lessons and steps, and stops, writing the session node", async () => {
    await run({ kind: "stop" });
    await run({ kind: "start", lesson: "py-loops", step: "2", stream: "aaaaaaaaaaa" });
    expect(await node(`sessions/${LIVE_COURSE_ID}`)).toEqual({
      live: true,
      started_at: NOW,
      cursor: "python-live.1.1.0",
      activeLessonId: "py-loops",
      activeStepId: "while-loop",
      stream_id: "aaaaaaaaaaa",
    });

    const steps: [Command, string, string][] = [
      [{ kind: "goto", lesson: "3" }, "python-live.2.0.0", "why-functions"],
      [{ kind: "next" }, "python-live.2.1.0", "define-function"],
      [{ kind: "prev" }, "python-live.2.0.0", "why-functions"],
      // Back across the lesson's start: the previous lesson's last step.
      [{ kind: "prev" }, "python-live.1.1.0", "while-loop"],
      [{ kind: "next" }, "python-live.2.0.0", "why-functions"],
      [{ kind: "step", step: "check-yourself" }, "python-live.2.2.0", "check-yourself"],
      [{ kind: "goto", lesson: "py-variables", step: "types" }, "python-live.0.2.0", "types"],
    ];
    for (const [command, cursor, stepId] of steps) {
      await run(command);
      expect(await node(`sessions/${LIVE_COURSE_ID}`), JSON.stringify(command)).toMatchObject({ live: true, cursor, activeStepId: stepId });
    }

    expect(await run({ kind: "stop" })).toContain("class ended");
    // Only `live` changes: the students' clients ignore the rest while the class is not live.
    expect(await node(`sessions/${LIVE_COURSE_ID}`)).toEqual({
      live: false,
      started_at: NOW,
      cursor: "python-live.0.2.0",
      activeLessonId: "py-variables",
      activeStepId: "types",
      stream_id: "aaaaaaaaaaa",
    });
    // A class started again keeps its stream unless a new one is given.
    await run({ kind: "start" });
    expect(await node(`sessions/${LIVE_COURSE_ID}`)).toMatchObject({ live: true, cursor: "python-live.0.0.0", stream_id: "aaaaaaaaaaa" });
  });

  it("sends each action to the active lesson's broadcast node, one action further on each time", async () => {
    await run({ kind: "goto", lesson: "py-functions" });
    const snippetFile = join(files, "greet.py");
    writeFileSync(snippetFile, 'def greet(name):\n    return f"Hello, {name}!"\n');
    const actions: [Command, Record<string, unknown>][] = [
      [{ kind: "snippet", file: snippetFile, language: "python" }, { action: "code_snippet", code: 'def greet(name):\n    return f"Hello, {name}!"\n', language: "python" }],
      // The current step's own video, placed as the lesson places it, titled with the step.
      [{ kind: "video" }, { action: "step_video", url: "M7lc1UVf-VE", placement: "full", title: "Why functions?" }],
      [{ kind: "video", url: "https://example.com/a.mp4", placement: "overlay" }, { action: "step_video", url: "https://example.com/a.mp4", placement: "overlay" }],
      [{ kind: "clear-video" }, { action: "step_video" }],
      [{ kind: "layout", mode: "focus_terminal" }, { action: "layout", mode: "focus_terminal" }],
      [{ kind: "terminal", command: "python3 greet.py" }, { action: "terminal", command: "python3 greet.py" }],
      [{ kind: "resource", label: "Functions", url: "https://docs.python.org/3/" }, { action: "resource", label: "Functions", url: "https://docs.python.org/3/" }],
      [{ kind: "browser", url: "https://docs.python.org/3/" }, { action: "browser", url: "https://docs.python.org/3/" }],
      [{ kind: "pause", message: "Back at ten" }, { action: "pause", message: "Back at ten" }],
    ];
    for (const [i, [command, record]] of actions.entries()) {
      const cursor = `python-live.2.0.${i + 1}`;
      await run(command);
      expect(await node(`broadcasts/${LIVE_COURSE_ID}/py-functions/current`), command.kind).toEqual({ ...record, cursor });
      expect(await node(`sessions/${LIVE_COURSE_ID}/cursor`)).toBe(cursor);
    }
    // The seeded action of the first lesson is left alone.
    expect(await node(`broadcasts/${LIVE_COURSE_ID}/py-variables/current`)).toMatchObject({ action: "code_snippet" });
    // Moving on starts the new step's actions from 0 again.
    await run({ kind: "next" });
    await run({ kind: "layout", mode: "lesson_view" });
    expect(await node(`broadcasts/${LIVE_COURSE_ID}/py-functions/current`)).toEqual({ action: "layout", mode: "lesson_view", cursor: "python-live.2.1.1" });
  });

  it("refuses, writing nothing, what cannot apply to the course as it stands", async () => {
    const notUtf8 = join(files, "latin1.py");
    writeFileSync(notUtf8, Buffer.from([0x63, 0x61, 0x66, 0xe9, 0x0a]));
    const empty = join(files, "empty.py");
    writeFileSync(empty, "  \n");
    const huge = join(files, "huge.py");
    writeFileSync(huge, "x = 1\n".repeat(20_000));
    const cases: [string, Record<string, unknown> | null, Command, RegExp][] = [
      ["unknown lesson", null, { kind: "goto", lesson: "py-classes" }, /no lesson "py-classes"\. Its lessons: 1 py-variables, 2 py-loops, 3 py-functions/],
      ["lesson number out of range", null, { kind: "goto", lesson: "4" }, /no lesson "4"/],
      ["unknown step", null, { kind: "goto", lesson: "py-loops", step: "recursion" }, /lesson py-loops has no step "recursion"\. Its steps: 1 for-loop/],
      ["unknown start step", null, { kind: "start", step: "0" }, /no step "0"/],
      ["past the last step", { cursor: "python-live.2.2.0", activeLessonId: "py-functions", activeStepId: "check-yourself" }, { kind: "next" }, /last step already/],
      ["before the first step", { cursor: "python-live.0.0.0" }, { kind: "prev" }, /first step already/],
      ["an action while not live", { live: false }, { kind: "pause", message: "x" }, /is not live: go live first/],
      ["an action in a stale class", { started_at: NOW - 721 * 60_000 }, { kind: "layout", mode: "lesson_view" }, /started over 12 hours ago/],
      ["an action with no position", { cursor: null, activeLessonId: null }, { kind: "layout", mode: "lesson_view" }, /at no lesson of the course/],
      ["a step move with no position", { cursor: null, activeLessonId: null }, { kind: "next" }, /at no lesson yet/],
      ["a missing snippet file", null, { kind: "snippet", file: join(files, "missing.py"), language: "python" }, /Cannot read .*missing\.py: ENOENT/],
      ["a folder as snippet", null, { kind: "snippet", file: files, language: "python" }, /is not a file/],
      ["a snippet that is not UTF-8", null, { kind: "snippet", file: notUtf8, language: "python" }, /is not UTF-8 text/],
      ["an empty snippet", null, { kind: "snippet", file: empty, language: "python" }, /is empty/],
      ["a huge snippet", null, { kind: "snippet", file: huge, language: "python" }, /120000 bytes; a snippet may have at most 65536/],
      ["the step's own video on a step without one", null, { kind: "video" }, /has no video of its own/],
      ["a script through run()", null, { kind: "script", paceSeconds: 0 }, /runClassScript/],
    ];
    for (const [name, session, command, message] of cases) {
      await loadDatabase(targets, NOW);
      if (session) {
        const response = await fetch(`${targets.databaseUrl}/sessions/${LIVE_COURSE_ID}.json?ns=${NAMESPACE}`, {
          method: "PATCH",
          headers: { authorization: "Bearer owner" },
          body: JSON.stringify(session),
        });
        expect(response.ok).toBe(true);
      }
      const before = await tree();
      const refusal = await run(command).then(
        () => null,
        (error: unknown) => error,
      );
      expect(refusal, name).toBeInstanceOf(InstructorError);
      expect((refusal as Error).message, name).toMatch(message);
      expect(await tree(), name).toEqual(before);
    }
  });

  it("says where the class is", async () => {
    expect(await run({ kind: "status" })).toBe(
      [
        `python-live: live, started ${new Date(NOW - 20 * 60_000).toISOString()}, lesson 1/3 "Variables and types", step 2/3 "Your first variable", cursor python-live.0.1.0, stream M7lc1UVf-VE`,
        `  latest action in py-variables: {"action":"code_snippet","code":"greeting = \\"Hello, class\\"\\nprint(greeting)\\n","cursor":"python-live.0.1.0","language":"python"}`,
      ].join("\n"),
    );
  });

  it("opens only a course that exists, on a cloud that answers", async () => {
    const local = { firestoreHost: new URL(services.firestore.url).host, databaseHost: new URL(services.database.url).host };
    await expect(InstructorConsole.open({ courseId: "no-such-course", local })).rejects.toThrow(/There is no course "no-such-course"/);
    await expect(InstructorConsole.open({ courseId: LIVE_COURSE_ID, local: { ...local, databaseHost: "127.0.0.1:9" } })).rejects.toThrow(
      /Realtime Database does not answer at http:\/\/127\.0\.0\.1:9\. Start the local cloud first/,
    );
  });

  it("runs the scripted class to its end, and ends it early when interrupted", async () => {
    const lines: string[] = [];
    expect(await runClassScript(instructor, CLASS_SCRIPTS[LIVE_COURSE_ID], { paceSeconds: 0, print: (l) => lines.push(l) })).toBe(true);
    expect(lines.join("\n")).toContain("The class ends.");
    const state = (await tree()) as { sessions: Record<string, unknown>; broadcasts: Record<string, Record<string, { current: { action: string; cursor: string } }>> };
    expect(state.sessions[LIVE_COURSE_ID]).toMatchObject({ live: false, started_at: NOW, activeLessonId: "py-functions", activeStepId: "define-function" });
    expect(state.broadcasts[LIVE_COURSE_ID]["py-functions"].current).toMatchObject({ action: "pause" });
    expect(state.broadcasts[LIVE_COURSE_ID]["py-loops"].current).toMatchObject({ action: "browser", cursor: "python-live.1.0.3" });

    await loadDatabase(targets, NOW);
    const interrupt = new AbortController();
    const ran: string[] = [];
    const finished = await runClassScript(instructor, CLASS_SCRIPTS[LIVE_COURSE_ID], {
      paceSeconds: 60,
      signal: interrupt.signal,
      print: (l) => (ran.push(l), interrupt.abort()),
    });
    expect(finished).toBe(false);
    expect(ran).toHaveLength(2);
    expect(ran[1]).toMatch(/Interrupted: python-live: class ended/);
    expect(await node(`sessions/${LIVE_COURSE_ID}`)).toMatchObject({ live: false, cursor: "python-live.0.0.0" });
  });
});

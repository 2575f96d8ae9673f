// The instructor console's command line (`npm run instructor -- …`) against the running local
// cloud: it writes the live course's session and broadcast nodes, refuses bad input with a message
// and writes nothing then, and its scripted class runs by itself and stops on Ctrl+C. The demo's
// live class is put back as seeded afterwards.

import { spawn } from "node:child_process";
import { mkdtempSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import { afterAll, describe, expect, it } from "vitest";

import { LIVE_COURSE_ID } from "../../devcloud/seed/catalogue.ts";
import { liveNodes } from "../../devcloud/seed/live.ts";
import { readNode, writeNode } from "./support/admin.ts";

const ROOT = fileURLToPath(new URL("../..", import.meta.url));

interface Run {
  status: number | null;
  stdout: string;
  stderr: string;
}

function instructor(args: string[], options: { interruptWhen?: (stdout: string) => boolean } = {}): Promise<Run> {
  const child = spawn(process.execPath, ["--import", "tsx", "devcloud/instructor/cli.ts", ...args], { cwd: ROOT, stdio: ["ignore", "pipe", "pipe"] });
  let stdout = "";
  let stderr = "";
  let interrupted = false;
  child.stdout.on("data", (chunk) => {
    stdout += chunk;
    if (!interrupted && options.interruptWhen?.(stdout)) {
      interrupted = true;
      child.kill("SIGINT");
    }
  });
  child.stderr.on("data", (chunk) => (stderr += chunk));
  return new Promise((resolve) => child.on("exit", (status) => resolve({ status, stdout, stderr })));
}

const liveClass = () => Promise.all([readNode(`sessions/${LIVE_COURSE_ID}`), readNode(`broadcasts/${LIVE_COURSE_ID}`)]);

afterAll(async () => {
  const seeded = liveNodes(Date.now());
  await writeNode(`sessions/${LIVE_COURSE_ID}`, seeded.sessions[LIVE_COURSE_ID]);
  await writeNode(`broadcasts/${LIVE_COURSE_ID}`, seeded.broadcasts[LIVE_COURSE_ID]);
});

// Each run starts a Node process that loads firebase-admin: seconds each on a busy machine.
describe("npm run instructor", { timeout: 240_000 }, () => {
  it("lists every command under --help", async () => {
    const { status, stdout } = await instructor(["--help"]);
    expect(status).toBe(0);
    for (const command of ["status", "start", "stop", "goto", "next", "snippet", "video", "clear-video", "layout", "terminal", "resource", "browser", "pause", "--script"]) {
      expect(stdout).toMatch(new RegExp(`^  ${command}\\b`, "m"));
    }
  });

  it.each([
    ["a bad argument", ["layout", "sideways"], 2, /Unknown layout "sideways": use stream, lesson or terminal\.\n\(npm run instructor -- --help lists every command\.\)/],
    ["an unknown lesson", ["goto", "py-classes"], 1, /The course python-live has no lesson "py-classes"/],
    ["an unknown course", ["--course", "cooking", "start"], 1, /There is no course "cooking" in the catalogue/],
  ])("refuses %s with a message and writes nothing", async (_label, args, expected, message) => {
    const before = await liveClass();
    const { status, stdout, stderr } = await instructor(args);
    expect(status).toBe(expected);
    expect(stderr).toMatch(message);
    expect(stderr).not.toMatch(/\n\s+at /);
    expect(stdout).toBe("");
    expect(await liveClass()).toEqual(before);
  });

  it("drives the live class: start at a lesson and step, push a snippet from a file, status, stop", async () => {
    const started = Date.now();
    expect((await instructor(["start", "--lesson", "py-loops", "--step", "2", "--stream", "M7lc1UVf-VE"])).stdout).toMatch(
      /^python-live: live since .* at lesson 2\/3 "Loops", step 2\/2 "Waiting with while"\.\n$/,
    );
    const session = (await readNode(`sessions/${LIVE_COURSE_ID}`)) as Record<string, unknown>;
    expect(session).toMatchObject({ live: true, cursor: "python-live.1.1.0", activeLessonId: "py-loops", activeStepId: "while-loop" });
    expect(session.started_at).toBeGreaterThanOrEqual(started);

    const file = join(mkdtempSync(join(tmpdir(), "qlm-instructor-cli-")), "countdown.py");
    writeFileSync(file, "count = 3\nwhile count:\n    count -= 1\n");
    expect((await instructor(["snippet", file])).stdout).toBe("python-live: sent a python snippet of 3 lines (cursor python-live.1.1.1).\n");
    expect(await readNode(`broadcasts/${LIVE_COURSE_ID}/py-loops/current`)).toEqual({
      action: "code_snippet",
      code: "count = 3\nwhile count:\n    count -= 1\n",
      language: "python",
      cursor: "python-live.1.1.1",
    });
    expect((await instructor(["status"])).stdout).toMatch(/^python-live: live, started .*, lesson 2\/3 "Loops", step 2\/2 "Waiting with while", cursor python-live\.1\.1\.1, stream M7lc1UVf-VE\n  latest action in py-loops: \{"action":"code_snippet"/);
    expect((await instructor(["stop"])).status).toBe(0);
    expect(await readNode(`sessions/${LIVE_COURSE_ID}/live`)).toBe(false);
  });

  it("runs the scripted class by itself, to its end or until Ctrl+C, which ends the class", async () => {
    const full = await instructor(["--script", "--pace", "0"]);
    expect(full.status).toBe(0);
    expect(full.stdout).toContain("The class begins.");
    expect(full.stdout).toContain("The class ends.");
    expect(await readNode(`sessions/${LIVE_COURSE_ID}/live`)).toBe(false);

    const cut = await instructor(["--script", "--pace", "30"], { interruptWhen: (out) => out.includes("The class begins.") });
    expect(cut.status).toBe(130);
    expect(cut.stdout).toMatch(/Interrupted: python-live: class ended/);
    expect(await readNode(`sessions/${LIVE_COURSE_ID}`)).toMatchObject({ live: false, cursor: "python-live.0.0.0" });
  });
});

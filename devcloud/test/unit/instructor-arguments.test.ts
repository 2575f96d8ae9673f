// The instructor console's command line: every command read into its record, and bad command lines
// refused with a message that says what is wrong.

import { describe, expect, it } from "vitest";
import { helpText, parseArguments, type Command } from "../../instructor/arguments.ts";
import { UsageError } from "../../instructor/errors.ts";

const command = (argv: string[]): Command => {
  const invocation = parseArguments(argv);
  if (invocation.help) throw new Error("help");
  return invocation.command;
};

describe("instructor console arguments", () => {
  it.each<[string[], Command]>([
    [["status"], { kind: "status" }],
    [["start"], { kind: "start" }],
    [
      ["start", "--lesson", "py-loops", "--step=2", "--stream", "M7lc1UVf-VE", "--started-at", "2025-03-01T09:00:00Z"],
      { kind: "start", lesson: "py-loops", step: "2", stream: "M7lc1UVf-VE", startedAt: Date.parse("2025-03-01T09:00:00Z") },
    ],
    [["start", "--started-at", "1700000000000"], { kind: "start", startedAt: 1_700_000_000_000 }],
    [["stop"], { kind: "stop" }],
    [["goto", "2"], { kind: "goto", lesson: "2" }],
    [["goto", "py-loops", "while-loop"], { kind: "goto", lesson: "py-loops", step: "while-loop" }],
    [["step", "3"], { kind: "step", step: "3" }],
    [["next"], { kind: "next" }],
    [["prev"], { kind: "prev" }],
    [["snippet", "hello.py"], { kind: "snippet", file: "hello.py", language: "python" }],
    [["snippet", "dir.v2/Main.TSX"], { kind: "snippet", file: "dir.v2/Main.TSX", language: "typescript" }],
    [["snippet", "notes.txt", "--language", "shell"], { kind: "snippet", file: "notes.txt", language: "shell" }],
    [["video"], { kind: "video" }],
    [
      ["video", "https://example.com/clip.mp4", "--placement", "overlay", "--title", "A clip"],
      { kind: "video", url: "https://example.com/clip.mp4", placement: "overlay", title: "A clip" },
    ],
    [["video", "M7lc1UVf-VE"], { kind: "video", url: "M7lc1UVf-VE" }],
    [["clear-video"], { kind: "clear-video" }],
    [["layout", "stream"], { kind: "layout", mode: "vibe_coding" }],
    [["layout", "lesson"], { kind: "layout", mode: "lesson_view" }],
    [["layout", "focus_terminal"], { kind: "layout", mode: "focus_terminal" }],
    [["terminal", "ls -la"], { kind: "terminal", command: "ls -la" }],
    // After "--" an argument that looks like an option is a value.
    [["terminal", "--", "-v"], { kind: "terminal", command: "-v" }],
    [["resource", "Docs", "https://docs.python.org/3/"], { kind: "resource", label: "Docs", url: "https://docs.python.org/3/" }],
    [["browser", "http://127.0.0.1:8000/"], { kind: "browser", url: "http://127.0.0.1:8000/" }],
    [["pause"], { kind: "pause", message: "Short break: we continue in five minutes." }],
    [["pause", "Back at 10:15"], { kind: "pause", message: "Back at 10:15" }],
    [["--script"], { kind: "script", paceSeconds: 6 }],
    [["--script", "--pace", "0.5"], { kind: "script", paceSeconds: 0.5 }],
  ])("%j", (argv, expected) => {
    expect(command(argv)).toEqual(expected);
  });

  it("drives the demo's live course on the local cloud unless told otherwise", () => {
    expect(parseArguments(["status"])).toEqual({ help: false, courseId: "python-live", connection: { kind: "local" }, command: { kind: "status" } });
    expect(parseArguments(["--course", "git-hybrid", "stop"])).toMatchObject({ courseId: "git-hybrid" });
    expect(parseArguments(["stop", "--project", "qlm-prod", "--course", "c1"])).toMatchObject({
      courseId: "c1",
      connection: { kind: "project", projectId: "qlm-prod", databaseUrl: "https://qlm-prod-default-rtdb.firebaseio.com" },
    });
    expect(parseArguments(["stop", "--project", "qlm-prod", "--course", "c1", "--database-url", "https://qlm-eu.europe-west1.firebasedatabase.app"])).toMatchObject({
      connection: { databaseUrl: "https://qlm-eu.europe-west1.firebasedatabase.app" },
    });
  });

  it.each<[string[], RegExp]>([
    [[], /Name a command/],
    [["teleport"], /Unknown command "teleport"/],
    [["goto"], /Usage: goto LESSON \[STEP\]/],
    [["goto", "1", "2", "3"], /unexpected "3"/],
    [["stop", "--force"], /Unknown option --force/],
    [["stop", "--lesson", "1"], /--lesson is not an option of stop/],
    [["start", "--lesson"], /--lesson needs a value/],
    [["start", "--step", "1", "--step", "2"], /--step is given twice/],
    [["start", "--stream", "not a video id"], /--stream is a YouTube video id/],
    [["start", "--started-at", "yesterday"], /--started-at is a time/],
    [["snippet", "notes.txt"], /Cannot tell the language of "notes.txt"/],
    [["snippet", "hello.py", "--language", "cobol"], /Unknown language "cobol"/],
    [["video", "javascript:alert(1)"], /not an http or https address/],
    [["video", "--placement", "corner"], /--placement is "full" or "overlay"/],
    [["layout", "wide"], /Unknown layout "wide"/],
    [["terminal", "  "], /The terminal command is empty/],
    [["resource", "Docs"], /Usage: resource LABEL URL/],
    [["resource", "Docs", "docs.python.org"], /not a web address/],
    [["browser", "file:///etc/passwd"], /not an http or https address/],
    [["--script", "next"], /unexpected "next"/],
    [["--script", "--pace", "-1"], /--pace is a number of seconds/],
    [["--course", "a.b", "status"], /cannot be a course id/],
    [["--course", "a/b", "status"], /cannot be a course id/],
    [["status", "--project", "qlm-prod"], /Name the course to drive with --course/],
    [["status", "--project", "Not_A_Project", "--course", "c1"], /is not a Firebase project id/],
    [["status", "--database-url", "https://x.firebaseio.com"], /--database-url goes with --project/],
    [["status", "--project", "qlm-prod", "--course", "c1", "--database-url", "http://x.firebaseio.com"], /https address/],
  ])("refuses %j", (argv, message) => {
    expect(() => parseArguments(argv)).toThrow(UsageError);
    expect(() => parseArguments(argv)).toThrow(message);
  });

  it("answers --help anywhere, and the help lists every command", () => {
    expect(parseArguments(["goto", "--help"])).toEqual({ help: true });
    expect(parseArguments(["-h"])).toEqual({ help: true });
    const help = helpText();
    for (const name of ["status", "start", "stop", "goto", "step", "next", "prev", "snippet", "video", "clear-video", "layout", "terminal", "resource", "browser", "pause", "--script"]) {
      expect(help).toMatch(new RegExp(`^  ${name}\\b`, "m"));
    }
    expect(help).toContain("--course ID");
    expect(help).toContain("--project ID");
  });
});

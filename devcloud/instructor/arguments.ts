// The instructor console's command line: what each command takes, the help text, and the parser
// that turns arguments into one command for one course, or a usage error before anything is read
// or written.

import type { LayoutMode } from "../../model/layout-mode.ts";
import { isDatabaseKey } from "../../model/paths.ts";
import { UsageError } from "./errors.ts";
import { isSnippetLanguage, languageOfFile, SNIPPET_LANGUAGES, type SnippetLanguage } from "./languages.ts";

export type VideoPlacement = "full" | "overlay";

export type Command =
  | { kind: "status" }
  | { kind: "start"; lesson?: string; step?: string; stream?: string; startedAt?: number }
  | { kind: "stop" }
  | { kind: "goto"; lesson: string; step?: string }
  | { kind: "step"; step: string }
  | { kind: "next" }
  | { kind: "prev" }
  | { kind: "snippet"; file: string; language: SnippetLanguage }
  | { kind: "video"; url?: string; placement?: VideoPlacement; title?: string }
  | { kind: "clear-video" }
  | { kind: "layout"; mode: LayoutMode }
  | { kind: "terminal"; command: string }
  | { kind: "resource"; label: string; url: string }
  | { kind: "browser"; url: string }
  | { kind: "pause"; message: string }
  | { kind: "script"; paceSeconds: number };

/** Where the console writes: the local cloud, or a real Firebase project. */
export type Connection = { kind: "local" } | { kind: "project"; projectId: string; databaseUrl: string };

export type Invocation = { help: true } | { help: false; courseId: string; connection: Connection; command: Command };

/** The live course of the demo data set, driven when no course is named on the local cloud. */
export const DEFAULT_COURSE_ID = "python-live";
export const DEFAULT_PACE_SECONDS = 6;
export const DEFAULT_PAUSE_MESSAGE = "Short break: we continue in five minutes.";

const LAYOUTS: Record<string, LayoutMode> = {
  stream: "vibe_coding",
  lesson: "lesson_view",
  terminal: "focus_terminal",
  vibe_coding: "vibe_coding",
  lesson_view: "lesson_view",
  focus_terminal: "focus_terminal",
};

type Options = Map<string, string | true>;

interface CommandSpec {
  usage: string;
  summary: string;
  /** Positional arguments: the fewest and the most. */
  args: [number, number];
  options?: string[];
  build(args: string[], options: Options): Command;
}

const text = (options: Options, name: string) => options.get(name) as string | undefined;

const COMMANDS: Record<string, CommandSpec> = {
  status: {
    usage: "status",
    summary: "show the class: live or not, since when, lesson, step and latest action",
    args: [0, 0],
    build: () => ({ kind: "status" }),
  },
  start: {
    usage: "start [--lesson LESSON] [--step STEP] [--stream ID] [--started-at TIME]",
    summary: "go live at a lesson and step (default: the first), started now unless TIME is given",
    args: [0, 0],
    options: ["--lesson", "--step", "--stream", "--started-at"],
    build: (_args, options) => {
      const command: Command = { kind: "start" };
      if (options.has("--lesson")) command.lesson = text(options, "--lesson");
      if (options.has("--step")) command.step = text(options, "--step");
      if (options.has("--stream")) command.stream = streamId(text(options, "--stream")!);
      if (options.has("--started-at")) command.startedAt = startTime(text(options, "--started-at")!);
      return command;
    },
  },
  stop: { usage: "stop", summary: "end the class (live becomes false)", args: [0, 0], build: () => ({ kind: "stop" }) },
  goto: {
    usage: "goto LESSON [STEP]",
    summary: "move the class to a lesson and step (default: its first step)",
    args: [1, 2],
    build: ([lesson, step]) => (step === undefined ? { kind: "goto", lesson } : { kind: "goto", lesson, step }),
  },
  step: { usage: "step STEP", summary: "move to a step of the current lesson", args: [1, 1], build: ([step]) => ({ kind: "step", step }) },
  next: { usage: "next", summary: "move one step on (into the next lesson after the last step)", args: [0, 0], build: () => ({ kind: "next" }) },
  prev: { usage: "prev", summary: "move one step back", args: [0, 0], build: () => ({ kind: "prev" }) },
  snippet: {
    usage: "snippet FILE [--language LANG]",
    summary: `push the file's code to the students; LANG is one of ${SNIPPET_LANGUAGES.join(", ")} (default: from the file's extension)`,
    args: [1, 1],
    options: ["--language"],
    build: ([file], options) => ({ kind: "snippet", file, language: snippetLanguage(file, text(options, "--language")) }),
  },
  video: {
    usage: "video [URL] [--placement full|overlay] [--title TEXT]",
    summary: "show a step video (a YouTube id or address, or a media file's address), full-width unless placed; without URL, the current step's own video as the lesson places it",
    args: [0, 1],
    options: ["--placement", "--title"],
    build: ([url], options) => {
      const placement = text(options, "--placement");
      if (placement !== undefined && placement !== "full" && placement !== "overlay") {
        throw new UsageError(`--placement is "full" or "overlay", not ${JSON.stringify(placement)}.`);
      }
      const command: Command = { kind: "video" };
      if (placement !== undefined) command.placement = placement;
      if (url !== undefined) command.url = videoAddress(url);
      if (options.has("--title")) command.title = text(options, "--title");
      return command;
    },
  },
  "clear-video": { usage: "clear-video", summary: "take the step video away", args: [0, 0], build: () => ({ kind: "clear-video" }) },
  layout: {
    usage: "layout stream|lesson|terminal",
    summary: "switch the students' layout (also by its stored name: vibe_coding, lesson_view, focus_terminal)",
    args: [1, 1],
    build: ([name]) => {
      const mode = LAYOUTS[name];
      if (!mode) throw new UsageError(`Unknown layout ${JSON.stringify(name)}: use stream, lesson or terminal.`);
      return { kind: "layout", mode };
    },
  },
  terminal: {
    usage: "terminal COMMAND",
    summary: "suggest a shell command (shown to the students, never run by their clients)",
    args: [1, 1],
    build: ([command]) => ({ kind: "terminal", command: nonBlank(command, "The terminal command") }),
  },
  resource: {
    usage: "resource LABEL URL",
    summary: "share a link with a label",
    args: [2, 2],
    build: ([label, url]) => ({ kind: "resource", label: nonBlank(label, "The label"), url: webAddress(url) }),
  },
  browser: { usage: "browser URL", summary: "ask the students to open an address", args: [1, 1], build: ([url]) => ({ kind: "browser", url: webAddress(url) }) },
  pause: {
    usage: "pause [MESSAGE]",
    summary: `pause the class with a message (default: "${DEFAULT_PAUSE_MESSAGE}")`,
    args: [0, 1],
    build: ([message]) => ({ kind: "pause", message: message === undefined ? DEFAULT_PAUSE_MESSAGE : nonBlank(message, "The message") }),
  },
  "--script": {
    usage: "--script [--pace SECONDS]",
    summary: `run a short class by itself, an action every SECONDS (default ${DEFAULT_PACE_SECONDS}); Ctrl+C ends it`,
    args: [0, 0],
    options: ["--pace"],
    build: (_args, options) => ({ kind: "script", paceSeconds: pace(text(options, "--pace")) }),
  },
};

const GLOBAL_OPTIONS = ["--course", "--project", "--database-url"];
const VALUE_OPTIONS = new Set([...GLOBAL_OPTIONS, ...Object.values(COMMANDS).flatMap((c) => c.options ?? [])]);

export function helpText(): string {
  const commands = Object.values(COMMANDS).flatMap((c) => [`  ${c.usage}`, ...wrap(c.summary, 88).map((line) => `      ${line}`)]);
  return [
    "Usage: npm run instructor -- [--course ID] COMMAND [ARGUMENTS]",
    "",
    "Drives a course's live class as the instructor's side does: it writes the session node",
    "sessions/{course} and the broadcast node broadcasts/{course}/{lesson}/current, nothing else.",
    "",
    "Commands:",
    ...commands,
    "",
    "LESSON is a lesson id or its number in the course (1 is the first); STEP is a step id or its",
    "number in the lesson. Every action also moves the class cursor one action on.",
    "",
    "Options:",
    `  --course ID          the course to drive (default on the local cloud: ${DEFAULT_COURSE_ID})`,
    "  --project ID         a real Firebase project instead of the local cloud; credentials from",
    "                       GOOGLE_APPLICATION_CREDENTIALS (a service account key file)",
    "  --database-url URL   that project's Realtime Database (default https://ID-default-rtdb.firebaseio.com)",
    "  -h, --help           this text",
    "",
    "Examples:",
    "  npm run instructor -- start --stream M7lc1UVf-VE",
    "  npm run instructor -- goto py-loops 2",
    "  npm run instructor -- snippet hello.py",
    "  npm run instructor -- layout terminal",
    "  npm run instructor -- --script --pace 4",
  ].join("\n");
}

/** Reads the console's arguments (what follows `npm run instructor --`). Throws UsageError. */
export function parseArguments(argv: readonly string[]): Invocation {
  const options: Options = new Map();
  const positionals: string[] = [];
  let optionsEnded = false;
  for (let i = 0; i < argv.length; i++) {
    const arg = argv[i];
    if (optionsEnded || !arg.startsWith("-") || arg === "-") {
      positionals.push(arg);
    } else if (arg === "--") {
      optionsEnded = true;
    } else if (arg === "-h" || arg === "--help") {
      return { help: true };
    } else if (arg === "--script") {
      if (options.has(arg)) throw new UsageError("--script is given twice.");
      options.set(arg, true);
    } else {
      const eq = arg.indexOf("=");
      const name = eq > 0 && arg.startsWith("--") ? arg.slice(0, eq) : arg;
      if (!VALUE_OPTIONS.has(name)) throw new UsageError(`Unknown option ${name}. See --help.`);
      if (options.has(name)) throw new UsageError(`${name} is given twice.`);
      const value = eq > 0 && arg.startsWith("--") ? arg.slice(eq + 1) : argv[++i];
      if (value === undefined) throw new UsageError(`${name} needs a value.`);
      options.set(name, value);
    }
  }

  const script = options.delete("--script");
  const name = script ? "--script" : positionals.shift();
  if (name === undefined) throw new UsageError("Name a command. See --help for the list.");
  const spec = script ? COMMANDS["--script"] : Object.hasOwn(COMMANDS, name) && !name.startsWith("-") ? COMMANDS[name] : undefined;
  if (!spec) throw new UsageError(`Unknown command ${JSON.stringify(name)}. See --help for the list.`);
  const [fewest, most] = spec.args;
  if (positionals.length < fewest || positionals.length > most) {
    const extra = positionals.length > most ? `: unexpected ${JSON.stringify(positionals[most])}` : "";
    throw new UsageError(`Usage: ${spec.usage}${extra}`);
  }
  for (const option of options.keys()) {
    if (!GLOBAL_OPTIONS.includes(option) && !(spec.options ?? []).includes(option)) {
      throw new UsageError(`${option} is not an option of ${name}. Usage: ${spec.usage}`);
    }
  }

  const connection = readConnection(options);
  const course = text(options, "--course");
  if (course === undefined && connection.kind === "project") throw new UsageError("Name the course to drive with --course ID.");
  const courseId = course ?? DEFAULT_COURSE_ID;
  // The course id is a database key and the first part of every cursor, which is split on ".".
  if (!isDatabaseKey(courseId)) throw new UsageError(`${JSON.stringify(courseId)} cannot be a course id.`);
  return { help: false, courseId, connection, command: spec.build(positionals, options) };
}

function readConnection(options: Options): Connection {
  const projectId = text(options, "--project");
  const databaseUrl = text(options, "--database-url");
  if (projectId === undefined) {
    if (databaseUrl !== undefined) throw new UsageError("--database-url goes with --project.");
    return { kind: "local" };
  }
  if (!/^[a-z0-9-]{4,40}$/.test(projectId)) throw new UsageError(`${JSON.stringify(projectId)} is not a Firebase project id.`);
  const url = databaseUrl ?? `https://${projectId}-default-rtdb.firebaseio.com`;
  if (!/^https:\/\/[^/?#]+\/?$/.test(url)) throw new UsageError(`--database-url is the database's https address, not ${JSON.stringify(url)}.`);
  return { kind: "project", projectId, databaseUrl: url };
}

function wrap(text: string, width: number): string[] {
  const lines: string[] = [];
  let line = "";
  for (const word of text.split(" ")) {
    if (line !== "" && line.length + 1 + word.length > width) {
      lines.push(line);
      line = word;
    } else {
      line = line === "" ? word : `${line} ${word}`;
    }
  }
  return [...lines, line];
}

function nonBlank(value: string, what: string): string {
  if (value.trim() === "") throw new UsageError(`${what} is empty.`);
  return value;
}

function webAddress(value: string): string {
  let url: URL;
  try {
    url = new URL(value);
  } catch {
    throw new UsageError(`${JSON.stringify(value)} is not a web address (https://…).`);
  }
  if (url.protocol !== "https:" && url.protocol !== "http:") throw new UsageError(`${JSON.stringify(value)} is not an http or https address.`);
  return value;
}

const YOUTUBE_ID = /^[A-Za-z0-9_-]{11}$/;

function streamId(value: string): string {
  if (!YOUTUBE_ID.test(value)) throw new UsageError(`--stream is a YouTube video id (11 letters, digits, "_" or "-"), not ${JSON.stringify(value)}.`);
  return value;
}

function videoAddress(value: string): string {
  return YOUTUBE_ID.test(value) ? value : webAddress(value);
}

function startTime(value: string): number {
  const ms = /^\d+$/.test(value) ? Number(value) : Date.parse(value);
  if (!Number.isSafeInteger(ms) || ms <= 0) {
    throw new UsageError(`--started-at is a time such as 2025-03-01T09:00:00Z or milliseconds since 1970, not ${JSON.stringify(value)}.`);
  }
  return ms;
}

function snippetLanguage(file: string, named: string | undefined): SnippetLanguage {
  if (named !== undefined) {
    if (!isSnippetLanguage(named)) throw new UsageError(`Unknown language ${JSON.stringify(named)}: use one of ${SNIPPET_LANGUAGES.join(", ")}.`);
    return named;
  }
  const language = languageOfFile(file);
  if (!language) throw new UsageError(`Cannot tell the language of ${JSON.stringify(file)}: add --language (${SNIPPET_LANGUAGES.join(", ")}).`);
  return language;
}

function pace(value: string | undefined): number {
  if (value === undefined) return DEFAULT_PACE_SECONDS;
  const seconds = Number(value);
  if (value.trim() === "" || !Number.isFinite(seconds) || seconds < 0 || seconds > 600) {
    throw new UsageError(`--pace is a number of seconds from 0 to 600, not ${JSON.stringify(value)}.`);
  }
  return seconds;
}

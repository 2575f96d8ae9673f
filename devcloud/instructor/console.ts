// The instructor console: drives one course's live class. Used by the command line
// (devcloud/instructor/cli.ts) and by tests and journeys that need an instructor.
//
//   const instructor = await InstructorConsole.open({ courseId: "python-live" });
//   await instructor.run({ kind: "goto", lesson: "py-loops" });
//   await instructor.broadcast(snippetAction("print(1)", "python"));
//   await instructor.close();
//
// Every command reads what it needs first and then writes one multi-path update, so a command
// that is refused writes nothing.

import { readFile, stat } from "node:fs/promises";
import { broadcastPath, sessionPath } from "../../model/live-nodes.ts";
import { readLiveSession, type BroadcastAction, type LiveSession } from "../../model/records.ts";
import {
  browserAction,
  clearVideoAction,
  layoutAction,
  pauseAction,
  resourceAction,
  snippetAction,
  terminalAction,
  videoAction,
} from "./actions.ts";
import type { Command, Connection } from "./arguments.ts";
import { type CloudAccess, connect, type LocalAddresses } from "./connection.ts";
import { buildOutline, type CourseOutline, describePosition, resolveLesson, resolveStep, sessionPosition, stepFrom } from "./course-outline.ts";
import { InstructorError } from "./errors.ts";
import { actionUpdates, describeSession, moveUpdates, notLiveReason, startUpdates, stopUpdates, type Updates } from "./updates.ts";

export interface OpenOptions {
  courseId: string;
  /** Default: the local cloud. */
  connection?: Connection;
  /** The local services' addresses, when not the local cloud's fixed ports. */
  local?: LocalAddresses;
  /** The clock for `started_at` and the staleness check. */
  now?: () => number;
}

/** Snippets are shown in a panel: a file this large is surely the wrong file. */
export const MAX_SNIPPET_BYTES = 64 * 1024;

export class InstructorConsole {
  private constructor(
    private readonly cloud: CloudAccess,
    /** The course as it was when the console opened. */
    readonly outline: CourseOutline,
    private readonly now: () => number,
  ) {}

  static async open(options: OpenOptions): Promise<InstructorConsole> {
    const cloud = await connect(options.connection ?? { kind: "local" }, options.local);
    try {
      const { course, lessons } = await cloud.readCourse(options.courseId);
      return new InstructorConsole(cloud, buildOutline(options.courseId, course, lessons), options.now ?? Date.now);
    } catch (error) {
      await cloud.close();
      throw error;
    }
  }

  get courseId(): string {
    return this.outline.courseId;
  }

  async close(): Promise<void> {
    await this.cloud.close();
  }

  /** The session node as the students' clients read it; null when there is none. */
  async session(): Promise<LiveSession | null> {
    return readLiveSession(await this.cloud.read(sessionPath(this.courseId)));
  }

  /** Runs one command of the command line and says what it did. */
  async run(command: Command): Promise<string> {
    switch (command.kind) {
      case "status":
        return this.status();
      case "start":
        return this.start(command);
      case "stop":
        await this.write(stopUpdates(this.courseId));
        return `${this.courseId}: class ended (live false).`;
      case "goto": {
        const lesson = resolveLesson(this.outline, command.lesson);
        return this.moveTo(lesson, command.step === undefined ? 0 : resolveStep(this.outline, lesson, command.step));
      }
      case "step": {
        const at = await this.position();
        return this.moveTo(at.lesson, resolveStep(this.outline, at.lesson, command.step));
      }
      case "next":
      case "prev": {
        const target = stepFrom(this.outline, await this.position(), command.kind === "next" ? 1 : -1);
        return this.moveTo(target.lesson, target.step);
      }
      case "snippet":
        return this.broadcast(snippetAction(await readSnippet(command.file), command.language));
      case "video": {
        if (command.url !== undefined) return this.broadcast(videoAction(command.url, command.placement ?? "full", command.title));
        const own = await this.currentStepVideo();
        return this.broadcast(videoAction(own.url, command.placement ?? own.placement, command.title ?? own.title));
      }
      case "clear-video":
        return this.broadcast(clearVideoAction());
      case "layout":
        return this.broadcast(layoutAction(command.mode));
      case "terminal":
        return this.broadcast(terminalAction(command.command));
      case "resource":
        return this.broadcast(resourceAction(command.label, command.url));
      case "browser":
        return this.broadcast(browserAction(command.url));
      case "pause":
        return this.broadcast(pauseAction(command.message));
      case "script":
        throw new InstructorError("A scripted class runs through runClassScript, not run().");
    }
  }

  /** Sends one broadcast action at the class's position. */
  async broadcast(action: BroadcastAction): Promise<string> {
    const session = await this.session();
    const updates = actionUpdates(this.outline, session, action, this.now());
    await this.write(updates);
    const cursor = updates[`${sessionPath(this.courseId)}/cursor`] as string;
    return `${this.courseId}: sent ${describeAction(action)} (cursor ${cursor}).`;
  }

  /** Goes live at a lesson and step. */
  async start(options: { lesson?: string; step?: string; stream?: string; startedAt?: number } = {}): Promise<string> {
    const lesson = options.lesson === undefined ? 0 : resolveLesson(this.outline, options.lesson);
    const step = options.step === undefined ? 0 : resolveStep(this.outline, lesson, options.step);
    const startedAt = options.startedAt ?? this.now();
    await this.write(startUpdates(this.outline, { lesson, step }, { startedAt, stream: options.stream }));
    const warning = notLiveReason({ live: true, started_at: startedAt }, this.now());
    return `${this.courseId}: live since ${new Date(startedAt).toISOString()} at ${describePosition(this.outline, { lesson, step })}.${warning ? ` Note: the class ${warning}.` : ""}`;
  }

  async moveTo(lesson: number, step: number): Promise<string> {
    await this.write(moveUpdates(this.outline, { lesson, step }));
    return `${this.courseId}: now at ${describePosition(this.outline, { lesson, step })}.`;
  }

  async status(): Promise<string> {
    const session = await this.session();
    const lines = [describeSession(this.outline, session, this.now())];
    const lessonId = session?.activeLessonId;
    if (lessonId) {
      const latest = await this.cloud.read(broadcastPath(this.courseId, lessonId));
      if (latest && typeof latest === "object") lines.push(`  latest action in ${lessonId}: ${JSON.stringify(latest)}`);
    }
    return lines.join("\n");
  }

  private async position() {
    const at = sessionPosition(this.outline, await this.session());
    if (!at) throw new InstructorError(`The class of ${this.courseId} is at no lesson yet: use start or goto LESSON first.`);
    return at;
  }

  private async currentStepVideo(): Promise<{ url: string; placement: "full" | "overlay"; title?: string }> {
    const at = await this.position();
    const step = this.outline.lessons[at.lesson].steps[at.step];
    if (!step?.video) throw new InstructorError(`The current step has no video of its own: give an address (video URL).`);
    const placement = step.video.placement === "full" ? "full" : "overlay";
    return step.title === undefined ? { url: step.video.url, placement } : { url: step.video.url, placement, title: step.title };
  }

  private write(updates: Updates): Promise<void> {
    return this.cloud.update(updates);
  }
}

function describeAction(action: BroadcastAction): string {
  switch (action.action) {
    case "code_snippet":
      return `a ${action.language} snippet of ${action.code?.split("\n").filter((l) => l !== "").length} lines`;
    case "step_video":
      return action.url ? `the step video ${action.url} (${action.placement})` : "the end of the step video";
    case "layout":
      return `the layout ${action.mode}`;
    case "terminal":
      return `the terminal command ${JSON.stringify(action.command)}`;
    case "resource":
      return `the resource ${JSON.stringify(action.label)} ${action.url}`;
    case "browser":
      return `the address ${action.url}`;
    case "pause":
      return `a pause: ${JSON.stringify(action.message)}`;
    default:
      return `a ${JSON.stringify(action.action)} action`;
  }
}

async function readSnippet(file: string): Promise<string> {
  let size: number;
  try {
    const info = await stat(file);
    if (!info.isFile()) throw new InstructorError(`${file} is not a file.`);
    size = info.size;
  } catch (error) {
    if (error instanceof InstructorError) throw error;
    throw new InstructorError(`Cannot read ${file}: ${(error as NodeJS.ErrnoException).code ?? (error as Error).message}.`);
  }
  if (size > MAX_SNIPPET_BYTES) throw new InstructorError(`${file} is ${size} bytes; a snippet may have at most ${MAX_SNIPPET_BYTES}.`);
  let code: string;
  try {
    code = new TextDecoder("utf-8", { fatal: true }).decode(await readFile(file));
  } catch {
    throw new InstructorError(`${file} is not UTF-8 text.`);
  }
  if (code.trim() === "") throw new InstructorError(`${file} is empty.`);
  return code;
}

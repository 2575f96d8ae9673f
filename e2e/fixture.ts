// The set-up most journeys share: the local cloud, the student's browser and the program, with
// the student signed in; and one stop that ends them in reverse and puts back what the journey
// changed in the seeded live classes.

import { mkdtempSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before } from "node:test";
import type { WebDriver } from "selenium-webdriver";
import { startLocalCloud, type LocalCloud } from "../devcloud/start.ts";
import { installLinkCatcher, startApp, type App } from "./harness.ts";
import { restoreSeededBroadcasts, restoreSeededSession } from "./instructor.ts";
import { startMessagesStandIn, type MessagesStandIn } from "./messages-api.ts";
import { signInStudent, StudentBrowser } from "./student.ts";
import { terminalShellEnv } from "./terminal-page.ts";

type Cleanup = () => Promise<unknown> | unknown;

export interface SignedInProgramOptions {
  /** Added to the program's environment (after the shell's and the stand-in's). */
  env?: Record<string, string>;
  /** Who signs in from the sign-in screen; null leaves the program there. Default: the demo student. */
  student?: string | null;
  /** A bash with the known prompt as the terminal's shell (`terminalShellEnv`). */
  shell?: boolean;
  /** The Messages API stand-in, with the program pointed at it and given a key. */
  messages?: boolean;
  /** Links the program opens go to a file instead of a browser (`linkLog` names it). */
  catchLinks?: boolean;
  /** Live courses whose seeded session and broadcasts are put back when the fixture stops. */
  restoreCourses?: readonly string[];
  /**
   * Runs once the cloud answers and before the program starts: the journey's own starting state,
   * and services the program is to use (stop them through `defer`). Answers more environment for
   * the program, if any.
   */
  beforeProgram?: (defer: (cleanup: Cleanup) => void) => Promise<Record<string, string> | void>;
}

export interface SignedInProgram {
  cloud: LocalCloud;
  browser: StudentBrowser;
  app: App;
  /** The app's current driver (it changes when the app re-attaches). */
  readonly driver: WebDriver;
  /** Present with `messages: true`. */
  messages: MessagesStandIn | undefined;
  /** Present with `catchLinks: true`: the file the program's opened links are appended to. */
  linkLog: string | undefined;
  /**
   * Ends the program (if it still runs) and starts it again on the same data folders and
   * environment, as a student reopening it would; `app` and `driver` are the new program's.
   */
  restart(): Promise<App>;
  /** Runs `cleanup` when the fixture stops, after the program and before the cloud (last added, first run). */
  defer(cleanup: Cleanup): void;
  /** Ends everything in reverse order; each step runs even when an earlier one failed. */
  stop(): Promise<void>;
}

const DEMO_STUDENT = "student@example.com";
/** The key the program is given with `messages: true`; the stand-in accepts any. */
export const STAND_IN_API_KEY = "sk-e2e-stand-in";

export async function signedInProgram(options: SignedInProgramOptions = {}): Promise<SignedInProgram> {
  // Stopped in reverse: the program's side, then what the journey deferred, then the cloud's side.
  const cloudSide: Cleanup[] = [];
  const deferred: Cleanup[] = [];
  const programSide: Cleanup[] = [];
  const stop = async () => {
    for (const cleanup of [...programSide.splice(0).reverse(), ...deferred.splice(0).reverse(), ...cloudSide.splice(0).reverse()]) {
      try {
        await cleanup();
      } catch (error) {
        console.log(`While stopping the journey's program: ${(error as Error).message}`);
      }
    }
  };
  const fixture: Partial<SignedInProgram> & { stop: typeof stop } = {
    stop,
    defer: (cleanup) => deferred.push(cleanup),
    get driver() {
      if (!fixture.app) throw new Error("The program is not running");
      return fixture.app.driver;
    },
  };
  try {
    const cloud = await startLocalCloud({ log: (line) => console.log(line) });
    fixture.cloud = cloud;
    cloudSide.push(() => cloud.stop());
    for (const course of options.restoreCourses ?? []) {
      cloudSide.push(() => restoreSeededBroadcasts(course), () => restoreSeededSession(course));
    }
    const preparedEnv = (await options.beforeProgram?.((cleanup) => deferred.push(cleanup))) ?? {};

    const browser = await StudentBrowser.launch();
    fixture.browser = browser;
    programSide.push(() => browser.close());

    let env: Record<string, string> = options.shell ? terminalShellEnv() : {};
    if (options.messages) {
      const messages = await startMessagesStandIn();
      fixture.messages = messages;
      programSide.push(() => messages.stop());
      env = { ...env, ANTHROPIC_API_KEY: STAND_IN_API_KEY, QLM_ANTHROPIC_BASE_URL: messages.url, no_proxy: "127.0.0.1" };
    }
    env = { ...env, ...preparedEnv, ...options.env };

    const dataHome = mkdtempSync(join(tmpdir(), "qlm-e2e-"));
    if (options.catchLinks) fixture.linkLog = installLinkCatcher(dataHome);
    fixture.app = await startApp({ dataHome, env });
    programSide.push(() => fixture.app?.stop());
    fixture.restart = async () => {
      await fixture.app?.stop().catch(() => undefined);
      fixture.app = undefined;
      fixture.app = await startApp({ dataHome, env });
      return fixture.app;
    };

    const student = options.student === undefined ? DEMO_STUDENT : options.student;
    if (student !== null) await signInStudent(fixture.app, browser, student);
    return fixture as SignedInProgram;
  } catch (error) {
    await stop();
    throw error;
  }
}

/**
 * The fixture as the enclosing `describe`'s own: started before its tests and stopped after
 * them. The answer's members read the running fixture's (and throw before it has started).
 */
export function useSignedInProgram(options: SignedInProgramOptions = {}): SignedInProgram {
  let started: SignedInProgram | undefined;
  before(async () => {
    started = await signedInProgram(options);
  });
  after(async () => {
    await started?.stop();
  });
  const current = () => {
    if (!started) throw new Error("The journey's program has not started");
    return started;
  };
  return {
    get cloud() {
      return current().cloud;
    },
    get browser() {
      return current().browser;
    },
    get app() {
      return current().app;
    },
    get driver() {
      return current().driver;
    },
    get messages() {
      return current().messages;
    },
    get linkLog() {
      return current().linkLog;
    },
    restart: () => current().restart(),
    defer: (cleanup) => current().defer(cleanup),
    stop: () => current().stop(),
  };
}

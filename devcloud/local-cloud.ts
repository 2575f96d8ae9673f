// The whole local cloud in one command (the start-up itself is start.ts):
//
//   npm run cloud:start        (tsx devcloud/local-cloud.ts; Ctrl+C stops everything)
//
// Test suites import start.ts and test-helpers.ts instead.

import { resolve } from "node:path";
import { pathToFileURL } from "node:url";

import { LOCAL_CLOUD_URLS, PROJECT_ID } from "./config.ts";
import { catalogueDataSet } from "./seed/catalogue.ts";
import { DEMO_ROSTER } from "./seed/roster.ts";
import { startLocalCloud } from "./start.ts";

function describeSeed(): string[] {
  const courses = Object.entries(catalogueDataSet().documents)
    .filter(([path]) => path.split("/").length === 2)
    .map(([path, c]) => `${path.split("/")[1]} (${c.mode}, ${c.status})`);
  const roster = DEMO_ROSTER.map((e) =>
    e.fullAccess ? `${e.email} (full access)` : `${e.email} (${e.courseIds?.length ? e.courseIds.join(", ") : "no courses"})`,
  );
  return [`  Courses:   ${courses.join("; ")}`, `  Enrolled:  ${roster.join("; ")}`, "             anyone else signs in but is not enrolled"];
}

async function main(): Promise<void> {
  const print = (line: string) => console.log(line);
  // Listen for Ctrl+C from the very start: a signal during start-up must still stop
  // whatever has been started by then.
  let signalled: NodeJS.Signals | null = null;
  let wake = () => undefined as void;
  const onSignal = (signal: NodeJS.Signals) => {
    if (signalled !== null) return;
    signalled = signal;
    print(`\n${signal}: stopping the local cloud…`);
    wake();
  };
  process.on("SIGINT", onSignal).on("SIGTERM", onSignal).on("SIGHUP", onSignal);

  const cloud = await startLocalCloud({ reuseRunning: false, log: print, emulatorLog: (line) => print(`  [emulators] ${line}`) });
  if (signalled === null) {
    print(
      [
        "",
        `QLM local cloud is running (project ${PROJECT_ID}):`,
        `  Firestore            ${LOCAL_CLOUD_URLS.firestore}`,
        `  Realtime Database    ${LOCAL_CLOUD_URLS.databaseWithNamespace}`,
        `  Auth emulator        ${LOCAL_CLOUD_URLS.auth}`,
        `  Functions emulator   ${LOCAL_CLOUD_URLS.functions}  (getStudentAccess, completeRelaySignIn)`,
        `  Sign-in relay page   ${LOCAL_CLOUD_URLS.relayPage}`,
        `  Local mailbox        ${LOCAL_CLOUD_URLS.mailbox}`,
        "Demo data:",
        ...describeSeed(),
        "Press Ctrl+C to stop.",
      ].join("\n"),
    );
    await new Promise<void>((resolve) => (wake = resolve));
  }
  await cloud.stop();
  print("Local cloud stopped.");
  process.exit(0);
}

if (process.argv[1] && import.meta.url === pathToFileURL(resolve(process.argv[1])).href) {
  main().catch((error: unknown) => {
    console.error(error instanceof Error ? error.message : error);
    process.exit(1);
  });
}

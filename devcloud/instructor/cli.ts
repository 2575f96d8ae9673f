// npm run instructor -- [--course ID] COMMAND …   (see --help)
// Exit status: 0 done, 1 refused or failed (nothing written), 2 bad command line, 130 interrupted.

import { CLASS_SCRIPTS } from "./class-script.ts";
import { helpText, parseArguments } from "./arguments.ts";
import { InstructorConsole } from "./console.ts";
import { UsageError } from "./errors.ts";
import { runClassScript } from "./script.ts";

async function main(argv: string[]): Promise<number> {
  const invocation = parseArguments(argv);
  if (invocation.help) {
    console.log(helpText());
    return 0;
  }
  const { courseId, connection, command } = invocation;
  const script = command.kind === "script" ? CLASS_SCRIPTS[courseId] : undefined;
  if (command.kind === "script" && !script) {
    throw new UsageError(`There is no scripted class for ${courseId}; there is one for: ${Object.keys(CLASS_SCRIPTS).join(", ")}.`);
  }

  const instructor = await InstructorConsole.open({ courseId, connection });
  try {
    if (command.kind !== "script") {
      console.log(await instructor.run(command));
      return 0;
    }
    const interrupt = new AbortController();
    const onSignal = () => interrupt.abort();
    process.on("SIGINT", onSignal).on("SIGTERM", onSignal);
    console.log(`A scripted class of ${courseId}, an action every ${command.paceSeconds} s. Ctrl+C ends it.`);
    const finished = await runClassScript(instructor, script!, { paceSeconds: command.paceSeconds, signal: interrupt.signal, print: (l) => console.log(l) });
    return finished ? 0 : 130;
  } finally {
    await instructor.close();
  }
}

main(process.argv.slice(2)).then(
  (status) => process.exit(status),
  (error: unknown) => {
    if (error instanceof UsageError) {
      console.error(`${error.message}\n(npm run instructor -- --help lists every command.)`);
      process.exit(2);
    }
    console.error(error instanceof Error ? error.message : String(error));
    process.exit(1);
  },
);

// The demo's scripted live class (`npm run instructor -- --script`): a short lesson of the live
// course, moving through its three lessons and sending every kind of broadcast action once or more.

import { layoutAction, snippetAction } from "./actions.ts";
import type { ScriptStep } from "./script.ts";
import { LIVE_COURSE_ID } from "../seed/catalogue.ts";

/** The stream the demo's live class shows (YouTube's own sample video). */
export const DEMO_STREAM_ID = "M7lc1UVf-VE";

const pythonClass: ScriptStep[] = [
  { say: "The class begins.", command: { kind: "start", lesson: "py-variables", step: "welcome", stream: DEMO_STREAM_ID } },
  { say: "Everyone sees the lesson.", action: layoutAction("lesson_view") },
  { say: "On to the first variable.", command: { kind: "next" } },
  { say: "The instructor pushes the code.", action: snippetAction('greeting = "Hello, class"\nprint(greeting)\n', "python") },
  { say: "… and suggests starting Python.", command: { kind: "terminal", command: "python3" } },
  { say: "Time for the exercise.", command: { kind: "next" } },
  { say: "A link to the documentation.", command: { kind: "resource", label: "Built-in types", url: "https://docs.python.org/3/library/stdtypes.html" } },
  { say: "Lesson 2: loops.", command: { kind: "goto", lesson: "py-loops" } },
  { say: "Terminal layout for typing along.", action: layoutAction("focus_terminal") },
  { say: "The loop to type.", action: snippetAction("for n in range(1, 11):\n    print(n)\n", "python") },
  { say: "Everyone opens the tutorial.", command: { kind: "browser", url: "https://docs.python.org/3/tutorial/controlflow.html" } },
  { say: "On to while.", command: { kind: "next" } },
  { say: "Lesson 3: functions, with a video.", command: { kind: "goto", lesson: "py-functions" } },
  { say: "The step's video plays for everyone.", command: { kind: "video" } },
  { say: "Video over.", command: { kind: "clear-video" } },
  { say: "Defining a function.", command: { kind: "next" } },
  { say: "Back to the lesson layout.", action: layoutAction("lesson_view") },
  { say: "The function to type.", action: snippetAction('def greet(name):\n    return f"Hello, {name}!"\n\nprint(greet("Ada"))\n', "python") },
  { say: "Full stream for the wrap-up.", action: layoutAction("vibe_coding") },
  { say: "A break.", command: { kind: "pause", message: "Short break: we continue in five minutes." } },
  { say: "The class ends.", command: { kind: "stop" } },
];

/** Scripted classes by course id. */
export const CLASS_SCRIPTS: Readonly<Record<string, readonly ScriptStep[]>> = { [LIVE_COURSE_ID]: pythonClass };

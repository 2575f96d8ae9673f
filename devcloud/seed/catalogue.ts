// The demo course catalogue of the local cloud, in the Firestore data-set format
// ({"documents": {"<path>": {fields}}}). Four courses, one of each kind the client treats
// differently: live, self-paced (with a recorded lesson), hybrid, and unpublished.

export const LIVE_COURSE_ID = "python-live";
export const SELF_PACED_COURSE_ID = "web-self-paced";
export const HYBRID_COURSE_ID = "git-hybrid";
export const UNPUBLISHED_COURSE_ID = "rust-draft";

type Fields = Record<string, unknown>;

// The live course: three lessons, taught by the instructor console's scripted class
// (devcloud/instructor/class-script.ts). Every kind of step appears: watch, follow along, exercise and
// quiz (a kind the client shows in its neutral style).
const pythonLessons: Record<string, Fields> = {
  "py-variables": {
    title: "Variables and types",
    description: "Names, values and the built-in types you will use every day.",
    steps: [
      {
        step_id: "welcome",
        type: "watch",
        title: "Welcome to the class",
        instructions: [
          "Watch the introduction. We will write every line of code **together**, live.",
          "",
          "In this course you will:",
          "",
          "1. store values in *variables* and ask Python what type they are;",
          "2. repeat work with `for` and `while` loops;",
          "3. package your code into functions you can call again and again.",
          "",
          "You need Python 3.10 or newer. Check the version in the terminal on the right:",
          "",
          "```sh",
          "python3 --version",
          "```",
          "",
          "No Python yet? The [downloads page](https://www.python.org/downloads/) has an installer for every system.",
        ].join("\n"),
      },
      {
        step_id: "first-variable",
        type: "follow_along",
        title: "Your first variable",
        instructions: [
          "Open a terminal and start Python:",
          "",
          "```sh",
          "python3",
          "```",
          "",
          "Then create a variable and print it. A variable is a **name** that points at a **value**:",
          "",
          "```python",
          'greeting = "Hello, class"',
          "print(greeting)",
          "```",
          "",
          "- the name goes on the left of `=`, the value on the right;",
          "- names are case-sensitive: `greeting` and `Greeting` are two different variables;",
          "- a name may hold letters, digits and `_`, but cannot start with a digit.",
          "",
          "Leave the Python prompt with `exit()` or **Ctrl+D**.",
        ].join("\n"),
        starter_code: 'greeting = "Hello, class"\nprint(greeting)\n',
      },
      {
        step_id: "types",
        type: "exercise",
        title: "Check the types",
        instructions: [
          "Use `type()` on each value below and fill in the second column:",
          "",
          "| Value | Type |",
          "|---|---|",
          "| `42` | ? |",
          "| `4.2` | ? |",
          '| `"42"` | ? |',
          "| `[4, 2]` | ? |",
          "",
          "Then try `int(\"42\") + 1` and `\"42\" + 1`. Why does only one of them work?",
          "",
          "The [built-in types](https://docs.python.org/3/library/stdtypes.html) page of the Python documentation lists them all.",
        ].join("\n"),
        starter_code: 'for value in [42, 4.2, "42", [4, 2]]:\n    print(value, type(value))\n',
      },
    ],
  },
  "py-loops": {
    title: "Loops",
    description: "Repeat work with for and while.",
    steps: [
      {
        step_id: "for-loop",
        type: "follow_along",
        title: "Counting with for",
        instructions: [
          "Type the loop and run it. Then change `range(5)` to `range(1, 11)`.",
          "",
          "`range` takes up to three numbers:",
          "",
          "| Call | Gives |",
          "|---|---|",
          "| `range(5)` | 0, 1, 2, 3, 4 |",
          "| `range(1, 11)` | 1 to 10 |",
          "| `range(0, 20, 5)` | 0, 5, 10, 15 |",
          "",
          "Save the loop in a file and run it from the terminal:",
          "",
          "```sh",
          "python3 count.py",
          "```",
        ].join("\n"),
        starter_code: "for n in range(5):\n    print(n)\n",
      },
      {
        step_id: "while-loop",
        type: "follow_along",
        title: "Waiting with while",
        instructions: [
          "A `while` loop runs as long as its condition holds.",
          "",
          "1. Run the countdown below.",
          "2. Remove the line `count -= 1` and run it again: stop it with **Ctrl+C**.",
          "3. Put the line back. Every `while` loop needs something that makes its condition false.",
        ].join("\n"),
        starter_code: 'count = 3\nwhile count > 0:\n    print(count)\n    count -= 1\nprint("Lift-off!")\n',
      },
    ],
  },
  "py-functions": {
    title: "Functions",
    description: "Name a piece of work once and use it everywhere.",
    steps: [
      {
        step_id: "why-functions",
        type: "watch",
        title: "Why functions?",
        instructions: [
          "Watch how a function turns three copies of the same code into one.",
          "",
          "> Don't repeat yourself: when you write the same lines twice, make them a function.",
        ].join("\n"),
        video: { url: "M7lc1UVf-VE", placement: "full" },
      },
      {
        step_id: "define-function",
        type: "follow_along",
        title: "Define and call a function",
        instructions: [
          "`def` names a function and its **parameters**; `return` hands a value back to the caller.",
          "",
          "```python",
          "def greet(name):",
          '    return f"Hello, {name}!"',
          "",
          'print(greet("Ada"))',
          "```",
          "",
          "Add a second parameter `punctuation` with the default value `\"!\"` and call the function both with and without it.",
        ].join("\n"),
        starter_code: 'def greet(name):\n    return f"Hello, {name}!"\n\n\nprint(greet("Ada"))\nprint(greet("Grace"))\n',
      },
      {
        step_id: "check-yourself",
        type: "quiz",
        title: "Check yourself",
        instructions: [
          "Answer in the chat, or ask the assistant if you are unsure:",
          "",
          "1. What does a function without a `return` statement give back?",
          "2. What is the difference between a *parameter* and an *argument*?",
          "3. What does this print?",
          "",
          "```python",
          "def double(x):",
          "    return x * 2",
          "",
          'print(double(3), double("ab"))',
          "```",
          "",
          "More in the tutorial: [Defining functions](https://docs.python.org/3/tutorial/controlflow.html#defining-functions).",
        ].join("\n"),
      },
    ],
  },
};

const webLessons: Record<string, Fields> = {
  "html-basics": {
    title: "Your first HTML page",
    description: "Create a page, open it in a browser and give it structure.",
    steps: [
      {
        step_id: "intro-video",
        type: "watch",
        title: "What we will build",
        instructions: "Watch the short tour of the page you will build in this course.",
        video: { url: "M7lc1UVf-VE", placement: "full" },
      },
      {
        step_id: "create-file",
        type: "follow_along",
        title: "Create index.html",
        instructions: "Create a folder for the course and an empty page in it:\n\n```sh\nmkdir -p ~/web-course && cd ~/web-course\ntouch index.html\n```",
        starter_code: "<!doctype html>\n<html lang=\"en\">\n  <head><title>My page</title></head>\n  <body>\n    <h1>Hello!</h1>\n  </body>\n</html>\n",
        video: { url: "https://www.youtube.com/watch?v=M7lc1UVf-VE", placement: "overlay" },
      },
      {
        step_id: "headings",
        type: "exercise",
        title: "Headings and paragraphs",
        instructions:
          "Add an `<h2>` and two paragraphs under your heading. Use *emphasis* in one of them.\n" +
          "The [HTML elements reference](https://developer.mozilla.org/en-US/docs/Web/HTML/Element) lists every tag you can use.",
      },
    ],
  },
  "css-basics": {
    title: "Styling with CSS",
    description: "Colours, fonts and spacing.",
    steps: [
      {
        step_id: "link-stylesheet",
        type: "follow_along",
        title: "Link a stylesheet",
        instructions: [
          "Create `style.css` next to `index.html` and link it from the page's `<head>`:",
          "",
          "```html",
          "<head>",
          "  <title>My page</title>",
          '  <link rel="stylesheet" href="style.css" />',
          "</head>",
          "```",
          "",
          "A rule names *what* it styles (the selector) and *how* (declarations):",
          "",
          "| Selector | Styles |",
          "|---|---|",
          "| `h1` | every `<h1>` |",
          "| `.note` | every element with `class=\"note\"` |",
          "| `#top` | the one element with `id=\"top\"` |",
          "",
          "Reload the page in the browser after each change.",
        ].join("\n"),
        starter_code: '<link rel="stylesheet" href="style.css" />\n',
      },
      {
        step_id: "colours",
        type: "watch",
        title: "Colours and fonts",
        instructions: [
          "See how colours and fonts change the page's feel, then try it in `style.css`:",
          "",
          "```css",
          "body {",
          "  font-family: system-ui, sans-serif;",
          "  color: #1f2937;",
          "  background: #f9fafb;",
          "}",
          "```",
          "",
          "- colours can be names (`teal`), hex codes (`#14b8a6`) or `rgb(20 184 166)`;",
          "- list several fonts: the browser uses the first one it has.",
          "",
          "[MDN's CSS basics](https://developer.mozilla.org/en-US/docs/Learn/Getting_started_with_the_web/CSS_basics) goes further.",
        ].join("\n"),
        video: { url: "https://youtu.be/M7lc1UVf-VE", placement: "overlay" },
      },
    ],
  },
};

// The recorded actions of the first web lesson, replayed by the self-paced player.
const htmlBasicsTimeline: Fields[] = [
  { offset_seconds: 0, action: "layout", mode: "lesson_view", cursor: `${SELF_PACED_COURSE_ID}.0.0.0` },
  { offset_seconds: 4, action: "slide", slide: 1, step_id: "intro-video", cursor: `${SELF_PACED_COURSE_ID}.0.0.1` },
  { offset_seconds: 12, action: "slide", slide: 2, step_id: "create-file", cursor: `${SELF_PACED_COURSE_ID}.0.1.0` },
  { offset_seconds: 15, action: "terminal", command: "mkdir -p ~/web-course && cd ~/web-course", cursor: `${SELF_PACED_COURSE_ID}.0.1.1` },
  {
    offset_seconds: 20,
    action: "code_snippet",
    language: "html",
    code: "<h1>Hello!</h1>\n<p>My first page.</p>\n",
    cursor: `${SELF_PACED_COURSE_ID}.0.1.2`,
  },
  { offset_seconds: 20, action: "layout", mode: "vibe_coding", cursor: `${SELF_PACED_COURSE_ID}.0.1.3` },
  { offset_seconds: 31, action: "step_video", url: "M7lc1UVf-VE", placement: "overlay", title: "Headings in action", cursor: `${SELF_PACED_COURSE_ID}.0.2.0` },
  { offset_seconds: 45, action: "resource", label: "HTML elements reference", url: "https://developer.mozilla.org/en-US/docs/Web/HTML/Element" },
  { offset_seconds: 60, action: "navigate_lesson", lessonId: "css-basics" },
];

const gitLessons: Record<string, Fields> = {
  "git-init": {
    title: "A repository of your own",
    description: "init, add and commit.",
    steps: [
      {
        step_id: "init",
        type: "follow_along",
        title: "git init",
        instructions: [
          "Make a new folder and turn it into a repository:",
          "",
          "```sh",
          "mkdir hello-git && cd hello-git",
          "git init",
          "```",
          "",
          "Git keeps everything in a hidden `.git` folder. Look at it with `ls -a`, but never edit it by hand.",
        ].join("\n"),
        starter_code: "mkdir hello-git && cd hello-git\ngit init\n",
      },
      {
        step_id: "first-commit",
        type: "follow_along",
        title: "Your first commit",
        instructions: [
          "Add a README and commit it with a clear message.",
          "",
          "| Command | What it does |",
          "|---|---|",
          "| `git status` | shows what changed and what is staged |",
          "| `git add FILE` | stages a file for the next commit |",
          '| `git commit -m "…"` | records the staged changes |',
          "| `git log --oneline` | lists the commits |",
          "",
          "A good message says *why*, in the imperative: \"Add README\", not \"added stuff\".",
        ].join("\n"),
        starter_code: 'echo "# Hello" > README.md\ngit add README.md\ngit commit -m "Add README"\n',
      },
    ],
  },
  "git-branches": {
    title: "Branches",
    description: "Work on an idea without touching main.",
    steps: [
      {
        step_id: "branch",
        type: "follow_along",
        title: "Create a branch",
        instructions: [
          "A branch is a movable name for a line of commits. Create one and switch to it:",
          "",
          "```sh",
          "git switch -c idea",
          "```",
          "",
          "1. change `README.md` and commit;",
          "2. `git switch main` and look at the file again;",
          "3. `git switch idea`: your change is back.",
        ].join("\n"),
        starter_code: "git switch -c idea\n",
      },
      {
        step_id: "merge",
        type: "watch",
        title: "Merging back",
        instructions: "Watch how a branch comes home, then merge yours:\n\n```sh\ngit switch main\ngit merge idea\n```",
        video: { url: "https://www.youtube.com/watch?v=M7lc1UVf-VE", placement: "overlay" },
      },
    ],
  },
};

function lessonDocuments(courseId: string, lessons: Record<string, Fields>): Record<string, Fields> {
  return Object.fromEntries(Object.entries(lessons).map(([id, lesson]) => [`courses/${courseId}/lessons/${id}`, lesson]));
}

function timelineDocuments(courseId: string, lessonId: string, entries: Fields[]): Record<string, Fields> {
  return Object.fromEntries(
    entries.map((entry, i) => [`courses/${courseId}/lessons/${lessonId}/timeline/t${String(i).padStart(3, "0")}`, entry]),
  );
}

export function catalogueDataSet(): { documents: Record<string, Fields> } {
  return {
    documents: {
      [`courses/${LIVE_COURSE_ID}`]: {
        title: "Python Foundations (Live)",
        description: "Learn Python from scratch in live, hands-on classes with an instructor.",
        mode: "live",
        status: "published",
        lesson_order: ["py-variables", "py-loops", "py-functions"],
      },
      ...lessonDocuments(LIVE_COURSE_ID, pythonLessons),

      [`courses/${SELF_PACED_COURSE_ID}`]: {
        title: "Build Your First Web Page",
        description: "HTML and CSS at your own pace, with a recorded walkthrough.",
        mode: "self_paced",
        status: "published",
        lesson_order: ["html-basics", "css-basics"],
      },
      ...lessonDocuments(SELF_PACED_COURSE_ID, webLessons),
      ...timelineDocuments(SELF_PACED_COURSE_ID, "html-basics", htmlBasicsTimeline),

      [`courses/${HYBRID_COURSE_ID}`]: {
        title: "Git Essentials",
        description: "Taught live every week, and open to work through on your own.",
        mode: "hybrid",
        status: "published",
        lesson_order: ["git-init", "git-branches"],
      },
      ...lessonDocuments(HYBRID_COURSE_ID, gitLessons),

      [`courses/${UNPUBLISHED_COURSE_ID}`]: {
        title: "Rust for Beginners",
        description: "Coming soon.",
        mode: "live",
        status: "draft",
        lesson_order: ["rust-hello"],
      },
      [`courses/${UNPUBLISHED_COURSE_ID}/lessons/rust-hello`]: {
        title: "Hello, Rust",
        steps: [{ step_id: "cargo-new", type: "follow_along", title: "cargo new", starter_code: "cargo new hello\n" }],
      },
    },
  };
}

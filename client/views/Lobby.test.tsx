// @vitest-environment jsdom
import { createSignal } from "solid-js";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { cleanup, fireEvent, render, screen, within } from "@solidjs/testing-library";
import { createMemoryHistory, MemoryRouter, Route } from "@solidjs/router";
import type { User } from "firebase/auth";
import { authStore } from "../signin/auth-store";
import type { StudentAccess } from "../signin/access";
import { deferred, type Deferred } from "../testing/deferred";
import { readCourse, type Course } from "../../model/records";
import { SESSION_STALE_MS } from "../../model/live-nodes";
import { summarizeLiveSession, type LiveSessionSummary } from "../data/session-summary";
import Lobby from "./Lobby";

// A fake data layer: the catalogue answers when the test says so, and session nodes live in a map
// that the test writes; each watcher gets the node's summary at once and at every write, judged by
// the real summary rule at a fixed clock.
const NOW = 1_750_000_000_000;
const fake = vi.hoisted(() => ({
  catalogue: null as null | Promise<unknown>,
  nodes: new Map<string, unknown>(),
  watchers: [] as { courseId: string; deliver: (s: unknown) => void; stopped: boolean }[],
  signOuts: 0,
  lost: null as null | (() => boolean),
  reconnect: new Set<() => void>(),
}));

vi.mock("../data/page-catalogue-store", () => ({ getPublishedCourses: () => fake.catalogue }));
vi.mock("../data/page-live-feed", () => ({
  watchLiveSession: (courseId: string, deliver: (s: LiveSessionSummary) => void) => {
    const watcher = { courseId, deliver: deliver as (s: unknown) => void, stopped: false };
    fake.watchers.push(watcher);
    deliver(summarizeLiveSession(fake.nodes.get(courseId) ?? null, NOW));
    return () => {
      watcher.stopped = true;
    };
  },
}));
vi.mock("../data/connection", () => ({
  connection: {
    lost: () => fake.lost?.() ?? false,
    onConnected: (run: () => void) => {
      fake.reconnect.add(run);
      return () => fake.reconnect.delete(run);
    },
  },
}));
vi.mock("../signin/signin", () => ({
  signOutStudent: async () => {
    fake.signOuts++;
  },
}));

function writeNode(courseId: string, value: unknown) {
  fake.nodes.set(courseId, value);
  for (const w of fake.watchers) if (w.courseId === courseId && !w.stopped) w.deliver(summarizeLiveSession(value, NOW));
}
const activeWatchers = () => fake.watchers.filter((w) => !w.stopped).map((w) => w.courseId);

const published: Course[] = [
  readCourse("py", { title: "Python", description: "Live classes", mode: "live", status: "published" }),
  readCourse("web", { title: "Web", description: "At your own pace", mode: "self_paced", status: "published" }),
  readCourse("git", { title: "Git", description: "Both", mode: "hybrid", status: "published" }),
  readCourse("plain", { title: "No mode", status: "published" }),
  readCourse("odd", { title: "Workshop", mode: "workshop", status: "published" }),
];

let catalogue: Deferred<Course[]>;

function renderLobby(access: StudentAccess | null = { enrolled: true, fullAccess: true }) {
  authStore.setStudentAccess(access);
  const history = createMemoryHistory();
  history.set({ value: "/", scroll: false, replace: false });
  const result = render(() => (
    <MemoryRouter history={history}>
      <Route path="/" component={Lobby} />
      <Route path="/courses/:courseId/live" component={(p) => <div>live classroom of {p.params.courseId}</div>} />
      <Route path="/courses/:courseId/learn" component={(p) => <div>self-paced player of {p.params.courseId}</div>} />
    </MemoryRouter>
  ));
  return { ...result, history };
}

async function loaded(courses = published) {
  catalogue.resolve(courses);
  await screen.findAllByRole("button", { name: /./ });
  await Promise.resolve();
}

const card = (title: string) => screen.getByText(title).closest('[role="button"]') as HTMLElement;
/** The pill texts of a card, left to right. */
const pills = (title: string) => {
  const children = card(title).lastElementChild!.children;
  return Array.from(children, (pill) => pill.textContent);
};

beforeEach(() => {
  window.scrollTo = () => undefined;
  catalogue = deferred();
  fake.catalogue = catalogue.promise;
  fake.nodes.clear();
  fake.watchers = [];
  fake.signOuts = 0;
  authStore.setCurrentUser({ uid: "u1", email: "ann@example.com" } as User);
});

afterEach(cleanup);

describe("lobby", () => {
  it("shows the header and body texts, three placeholders while loading, then the cards in catalogue order", async () => {
    const { container } = renderLobby();
    expect(screen.getByText("Quillmont")).toBeTruthy();
    expect(screen.getByText("ann@example.com")).toBeTruthy();
    expect(screen.getByRole("button", { name: "Switch to light mode" })).toBeTruthy();
    expect(screen.getByText("Your Courses")).toBeTruthy();
    expect(screen.getByText("Click a course to join — you'll be admitted automatically when class begins.")).toBeTruthy();
    expect(container.querySelector('[aria-busy="true"]')!.children).toHaveLength(3);

    await loaded();
    expect(container.querySelector('[aria-busy="true"]')).toBe(null);
    const titles = screen.getAllByRole("button").filter((b) => b.getAttribute("role") === "button");
    expect(titles.map((b) => b.textContent!.split(/LIVE|Not started|Start Learning|Self-paced/)[0])).toEqual([
      "PythonLive classes",
      "WebAt your own pace",
      "GitBoth",
      "No mode",
      "Workshop",
    ]);
  });

  it("shows the badge for every mode and live state, and follows node changes without a reload", async () => {
    fake.nodes.set("py", { live: true, started_at: NOW - 60_000 });
    fake.nodes.set("git", { live: true });
    renderLobby();
    await loaded();
    expect(pills("Python")).toEqual(["LIVE — Join"]);
    expect(pills("Web")).toEqual(["Start Learning"]);
    expect(pills("Git")).toEqual(["LIVE", "Self-paced"]);
    expect(pills("No mode")).toEqual(["Not started"]);
    expect(pills("Workshop")).toEqual([]);

    writeNode("py", null);
    writeNode("git", { live: "true" });
    writeNode("plain", { live: true });
    writeNode("odd", { live: true });
    expect(pills("Python")).toEqual(["Not started"]);
    expect(pills("Git")).toEqual(["Self-paced"]);
    expect(pills("No mode")).toEqual(["LIVE — Join"]);
    expect(pills("Workshop")).toEqual([]);
    // The live pill's dot pulses.
    const dot = card("No mode").lastElementChild!.firstElementChild!.firstElementChild as HTMLElement;
    expect(dot.classList.contains("live-dot")).toBe(true);
  });

  it("shows a session older than 720 minutes as not live, and one exactly that old as live", async () => {
    fake.nodes.set("py", { live: true, started_at: NOW - SESSION_STALE_MS - 1, cursor: "py.0.0.0" });
    fake.nodes.set("plain", { live: true, started_at: NOW - SESSION_STALE_MS });
    renderLobby();
    await loaded();
    expect(pills("Python")).toEqual(["Not started"]);
    expect(pills("No mode")).toEqual(["LIVE — Join"]);
  });

  it.each([
    { name: "courseIds", access: { enrolled: true, courseIds: ["git", "draft", "py"] }, titles: ["Python", "Git"] },
    { name: "fullAccess", access: { enrolled: true, fullAccess: true, courseIds: ["git"] }, titles: ["Python", "Web", "Git", "No mode", "Workshop"] },
  ])("lists what $name opens, never an unpublished course", async ({ access, titles }) => {
    renderLobby(access);
    // "draft" is listed in courseIds but not published, so the catalogue never returns it.
    await loaded();
    for (const course of published) expect(screen.queryByText(course.title!) !== null).toBe(titles.includes(course.title!));
  });

  it("keeps the placeholders for a stored student until the access record arrives, whichever comes first", async () => {
    const { container } = renderLobby(null);
    catalogue.resolve(published);
    await Promise.resolve();
    await Promise.resolve();
    expect(container.querySelector('[aria-busy="true"]')!.children).toHaveLength(3);
    expect(screen.queryByText("No courses are available for this account yet.")).toBe(null);
    expect(fake.watchers).toEqual([]);

    authStore.setStudentAccess({ enrolled: true, courseIds: ["py"] });
    expect(await screen.findByText("Python")).toBeTruthy();
    expect(container.querySelector('[aria-busy="true"]')).toBe(null);
    expect(activeWatchers()).toEqual(["py"]);
  });

  it.each([
    { name: "an empty courseIds", access: { enrolled: true, courseIds: [] } },
    { name: "no published course", access: { enrolled: true, fullAccess: true }, courses: [] },
  ])("shows the empty message for $name", async ({ access, courses }) => {
    renderLobby(access);
    catalogue.resolve(courses ?? published);
    expect(await screen.findByText("No courses are available for this account yet.")).toBeTruthy();
    expect(fake.watchers).toEqual([]);
  });

  it("shows the failure message when the catalogue request fails", async () => {
    const log = vi.spyOn(console, "error").mockImplementation(() => undefined);
    renderLobby();
    catalogue.reject(new Error("permission-denied"));
    expect(await screen.findByText("Failed to load courses.")).toBeTruthy();
    expect(screen.queryByText("No courses are available for this account yet.")).toBe(null);
    expect(log).toHaveBeenCalledWith("Course catalogue request failed:", expect.any(Error));
    log.mockRestore();
  });

  it("requests a failed catalogue again on Try again and when the connection comes back", async () => {
    const log = vi.spyOn(console, "error").mockImplementation(() => undefined);
    renderLobby();
    catalogue.reject(new Error("offline"));
    const tryAgain = await screen.findByRole("button", { name: "Try again" });
    catalogue = deferred();
    fake.catalogue = catalogue.promise;
    fireEvent.click(tryAgain);
    expect(screen.queryByText("Failed to load courses.")).toBe(null);
    catalogue.reject(new Error("still offline"));
    expect(await screen.findByText("Failed to load courses.")).toBeTruthy();

    catalogue = deferred();
    fake.catalogue = catalogue.promise;
    for (const run of fake.reconnect) run();
    await loaded();
    expect(screen.getByText("Python")).toBeTruthy();
    expect(screen.queryByText("Failed to load courses.")).toBe(null);
    log.mockRestore();
  });

  it("says so in one quiet line while the connection is lost, and not otherwise", async () => {
    const [lost, setLost] = createSignal(false);
    fake.lost = lost;
    renderLobby();
    await loaded();
    const line = () => screen.queryByText(/^Reconnecting…/);
    expect(line()).toBe(null);
    setLost(true);
    expect(line()).toBeTruthy();
    expect(line()!.closest("[aria-live]")!.getAttribute("aria-live")).toBe("polite");
    setLost(false);
    expect(line()).toBe(null);
    fake.lost = null;
  });

  it("never watches a self-paced course, replaces every watcher when the access changes, and stops them all on teardown", async () => {
    const { unmount } = renderLobby({ enrolled: true, fullAccess: true });
    await loaded();
    expect(activeWatchers()).toEqual(["py", "git", "plain", "odd"]);
    const first = [...fake.watchers];

    authStore.setStudentAccess({ enrolled: true, courseIds: ["py", "web"] });
    expect(first.every((w) => w.stopped)).toBe(true);
    expect(activeWatchers()).toEqual(["py"]);
    expect(screen.queryByText("Git")).toBe(null);
    // A report from a replaced watcher changes nothing.
    first[0]!.deliver(summarizeLiveSession({ live: true }, NOW));
    expect(pills("Python")).toEqual(["Not started"]);

    unmount();
    expect(activeWatchers()).toEqual([]);
  });

  it.each([
    { title: "Python", path: "/courses/py/live", shown: "live classroom of py" },
    { title: "Web", path: "/courses/web/learn", shown: "self-paced player of web" },
    { title: "Git", path: "/courses/git/live", shown: "live classroom of git" },
    { title: "Workshop", path: "/courses/odd/live", shown: "live classroom of odd" },
  ])("a click on the $title card opens $path", async ({ title, path, shown }) => {
    const { history } = renderLobby();
    await loaded();
    fireEvent.click(screen.getByText(title));
    expect(await screen.findByText(shown)).toBeTruthy();
    expect(history.get()).toBe(path);
  });

  it("the hybrid card's Self-paced pill opens the self-paced player, not the live classroom", async () => {
    const { history } = renderLobby();
    await loaded();
    fireEvent.click(within(card("Git")).getByRole("button", { name: "Self-paced" }));
    expect(await screen.findByText("self-paced player of git")).toBeTruthy();
    expect(history.get()).toBe("/courses/git/learn");
  });

  it("opens a card from the keyboard; Enter on the Self-paced pill is left to the pill", async () => {
    const { history } = renderLobby();
    await loaded();
    fireEvent.keyDown(within(card("Git")).getByRole("button", { name: "Self-paced" }), { key: "Enter" });
    await new Promise((resolve) => setTimeout(resolve, 50));
    expect(history.get()).toBe("/");
    expect(screen.queryByText("live classroom of git")).toBe(null);
    fireEvent.keyDown(card("Python"), { key: "Enter" });
    expect(await screen.findByText("live classroom of py")).toBeTruthy();
  });

  it("signs out with the header button", async () => {
    renderLobby();
    fireEvent.click(screen.getByRole("button", { name: "Sign out" }));
    expect(fake.signOuts).toBe(1);
  });

  it("turns class start notifications off and on from the header, and stores the choice", async () => {
    renderLobby();
    const bell = screen.getByRole("button", { name: "Class start notifications" });
    expect([bell.getAttribute("aria-pressed"), bell.title]).toEqual(["true", "Turn off class start notifications"]);
    fireEvent.click(bell);
    expect([bell.getAttribute("aria-pressed"), bell.title]).toEqual(["false", "Turn on class start notifications"]);
    expect(localStorage.getItem("qlm_class_notifications")).toBe("off");
    fireEvent.click(bell);
    expect(bell.getAttribute("aria-pressed")).toBe("true");
    expect(localStorage.getItem("qlm_class_notifications")).toBe("on");
  });
});

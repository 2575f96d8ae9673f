// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { cleanup, render, screen, waitFor } from "@solidjs/testing-library";
import { createMemoryHistory, MemoryRouter, Route } from "@solidjs/router";
import type { User } from "firebase/auth";
import { authStore } from "../signin/auth-store";
import { CourseAccessGuard } from "../views/CourseAccessGuard";
import { RootView } from "./RootView";

const mounts = vi.hoisted(() => ({ login: 0, lobby: 0 }));

vi.mock("../views/Login", () => ({
  default: () => {
    mounts.login++;
    return <div>sign-in screen #{mounts.login}</div>;
  },
}));
vi.mock("../views/Lobby", () => ({
  default: () => {
    mounts.lobby++;
    return <div>lobby #{mounts.lobby}</div>;
  },
}));
vi.mock("../views/Classroom", async () => {
  const { useParams } = await import("@solidjs/router");
  return { default: () => <div>live classroom of {useParams().courseId}</div> };
});
vi.mock("../views/SelfPaced", async () => {
  const { useParams } = await import("@solidjs/router");
  return { default: () => <div>self-paced player of {useParams().courseId}</div> };
});

const student = { uid: "u1", email: "ann@example.com" } as User;

function signedOut() {
  authStore.setAuthReady(false);
  authStore.setCurrentUser(null);
  authStore.setStudentAccess(null);
  authStore.setAuthReady(true);
}

function admitted(access = { enrolled: true, fullAccess: true }) {
  authStore.setAuthReady(false);
  authStore.setStudentAccess(access);
  authStore.setCurrentUser(student);
  authStore.setAuthReady(true);
}

beforeEach(() => {
  // The router scrolls after navigating; jsdom has no layout to scroll.
  window.scrollTo = () => undefined;
  mounts.login = 0;
  mounts.lobby = 0;
  authStore.setAuthReady(false);
  authStore.setCurrentUser(null);
  window.history.replaceState(null, "", "/");
});

afterEach(cleanup);

describe("root view", () => {
  it("shows the splash until the sign-in state is known", () => {
    render(() => <RootView />);
    expect(screen.getByText("Loading…").className).toBe("splash");
  });

  it("shows the sign-in screen whatever the path, then that path's view after sign-in", async () => {
    window.history.replaceState(null, "", "/courses/c7/live");
    render(() => <RootView />);
    signedOut();
    expect(await screen.findByText("sign-in screen #1")).toBeTruthy();

    admitted();
    expect(await screen.findByText("live classroom of c7")).toBeTruthy();
  });

  it.each([
    { path: "/", shown: "lobby #1" },
    { path: "/courses/c2/learn", shown: "self-paced player of c2" },
    { path: "/nowhere/at/all", shown: "lobby #1" },
  ])("routes $path", async ({ path, shown }) => {
    window.history.replaceState(null, "", path);
    render(() => <RootView />);
    admitted();
    expect(await screen.findByText(shown)).toBeTruthy();
  });

  it("rebuilds the whole tree after every check, through the splash", async () => {
    render(() => <RootView />);
    signedOut();
    expect(await screen.findByText("sign-in screen #1")).toBeTruthy();

    // A sign-in that ends without admission: the screen is built afresh.
    authStore.setAuthReady(false);
    expect(screen.getByText("Loading…")).toBeTruthy();
    expect(screen.queryByText(/sign-in screen/)).toBe(null);
    authStore.setAuthReady(true);
    expect(await screen.findByText("sign-in screen #2")).toBeTruthy();

    admitted();
    expect(await screen.findByText("lobby #1")).toBeTruthy();
    admitted();
    expect(await screen.findByText("lobby #2")).toBeTruthy();
  });
});

describe("course access guard", () => {
  function renderCourse(courseId: string) {
    const history = createMemoryHistory();
    history.set({ value: "/", scroll: false, replace: false });
    history.set({ value: `/courses/${courseId}/live`, scroll: false, replace: false });
    render(() => (
      <MemoryRouter history={history}>
        <Route path="/" component={() => <div>lobby</div>} />
        <Route
          path="/courses/:courseId/live"
          component={(props) => (
            <CourseAccessGuard courseId={props.params.courseId!}>
              <div>course {props.params.courseId}</div>
            </CourseAccessGuard>
          )}
        />
      </MemoryRouter>
    ));
    return history;
  }

  it.each([
    { name: "listed course", access: { enrolled: true, courseIds: ["c1"] }, courseId: "c1" },
    { name: "full access", access: { enrolled: true, fullAccess: true }, courseId: "c9" },
  ])("lets a $name through", async ({ access, courseId }) => {
    authStore.setStudentAccess(access);
    renderCourse(courseId);
    expect(await screen.findByText(`course ${courseId}`)).toBeTruthy();
  });

  it("sends a student without access to the lobby, replacing the history entry", async () => {
    authStore.setStudentAccess({ enrolled: true, courseIds: ["c1"] });
    const history = renderCourse("c2");
    expect(await screen.findByText("lobby")).toBeTruthy();
    expect(screen.queryByText("course c2")).toBe(null);
    await waitFor(() => expect(history.get()).toBe("/"));
    // Replaced, not pushed: going back leaves the lobby's own earlier entry as the first one.
    history.back();
    expect(history.get()).toBe("/");
  });
});

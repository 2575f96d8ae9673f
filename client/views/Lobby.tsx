// The lobby at "/": the published courses this student may open, which of their classes are live,
// and the way into each course.
import { createEffect, createMemo, createSignal, For, Match, on, onCleanup, onMount, Show, Switch, type JSX } from "solid-js";
import { useNavigate } from "@solidjs/router";
import { currentUser, studentAccess } from "../signin/auth-store";
import { signOutStudent } from "../signin/signin";
import { Icon } from "../components/Icon";
import { markCoursesShown, markFirstScreen } from "../page/startup-marks";
import { ThemeButton } from "../components/ThemeButton";
import { getPublishedCourses } from "../data/page-catalogue-store";
import { connection } from "../data/connection";
import { watchLiveSession } from "../data/page-live-feed";
import { createRetryingRead } from "../data/retrying-read";
import type { Course } from "../../model/records";
import { cardTarget, selfPacedTarget, visibleCourses } from "./lobby/course-list";
import { CourseCard } from "./lobby/CourseCard";
import { createLiveMap } from "./lobby/live-map";
import { withClassStartNotices } from "./lobby/class-start-notices";
import { classNoticesEnabled } from "./lobby/class-notices-setting";
import { ClassNoticesButton } from "./lobby/ClassNoticesButton";
import { showDesktopNotice, windowIsActive } from "../host/desktop-notification";

export default function Lobby(): JSX.Element {
  const navigate = useNavigate();
  onMount(markFirstScreen);

  // Requested once per build of the lobby (a course published meanwhile shows at the next build);
  // a failed request is tried again on "Try again" and when the connection comes back.
  const catalogue = createRetryingRead<Course[]>(getPublishedCourses, connection.onConnected, (error) =>
    console.error("Course catalogue request failed:", error),
  );
  const request = catalogue.current;

  const courses = createMemo(() => visibleCourses(catalogue.value() ?? [], studentAccess()));

  // A class going live while the student looks elsewhere is announced on the desktop.
  const liveMap = createLiveMap(
    withClassStartNotices(watchLiveSession, {
      titleOf: (id) => courses().find((course) => course.id === id)?.title,
      windowActive: windowIsActive,
      enabled: classNoticesEnabled,
      show: showDesktopNotice,
      join: (id) => navigate(cardTarget({ id, mode: "live" })),
    }),
  );
  // Every change of the listed courses replaces all watchers.
  createEffect(on(courses, (list) => liveMap.follow(list)));
  onCleanup(() => liveMap.stop());

  const signOut = () => {
    signOutStudent().catch((error: unknown) => console.error("Sign-out failed:", error));
  };

  return (
    <div class="shell">
      <header
        class="flex items-center flex-shrink-0"
        style={{
          height: "52px",
          padding: "0 24px",
          gap: "12px",
          background: "var(--color-surface)",
          "border-bottom": "1px solid var(--color-border)",
        }}
      >
        <div class="flex items-center" style={{ gap: "8px" }}>
          <Icon name="radio" size={15} color="var(--color-teal)" />
          <span style={{ "font-size": "14px", "font-weight": 600, color: "var(--color-fg)" }}>Quillmont</span>
        </div>
        <div class="flex-1" />
        <span style={{ "font-size": "12px", color: "var(--color-fg-muted)" }}>{currentUser()?.email ?? ""}</span>
        <ClassNoticesButton />
        <ThemeButton />
        <SignOutButton onClick={signOut} />
      </header>

      <main
        class="flex-1 overflow-y-auto"
        style={{ width: "100%", "max-width": "800px", margin: "0 auto", padding: "48px 40px" }}
      >
        <h1 style={{ "font-size": "22px", "font-weight": 700, color: "var(--color-fg)", "margin-bottom": "4px" }}>
          Your Courses
        </h1>
        <p style={{ "font-size": "13px", color: "var(--color-fg-muted)", "margin-bottom": "32px" }}>
          Click a course to join — you'll be admitted automatically when class begins.
        </p>
        <div aria-live="polite">
          <Show when={connection.lost()}>
            <p data-connection-line style={{ "font-size": "12px", color: "var(--color-fg-muted)", "margin-bottom": "12px" }}>
              Reconnecting… Courses and live badges will update when the connection is back.
            </p>
          </Show>
        </div>
        <Switch>
          {/* A stored student is shown before their access record arrives: until it has, the
              visible courses are not known either. */}
          <Match when={request().state === "loading" || (request().state === "loaded" && !studentAccess())}>
            <div class="flex flex-col" style={{ gap: "10px" }} aria-busy="true">
              <For each={[0, 1, 2]}>
                {() => (
                  <div
                    style={{
                      height: "76px",
                      background: "var(--color-surface)",
                      border: "1px solid var(--color-border)",
                      "border-radius": "12px",
                      opacity: 0.4,
                    }}
                  />
                )}
              </For>
            </div>
          </Match>
          <Match when={request().state === "failed"}>
            <div class="flex items-center" style={{ gap: "12px" }}>
              <div role="alert" style={{ "font-size": "13px", color: "var(--color-red)" }}>
                Failed to load courses.
              </div>
              <button
                type="button"
                class="cursor-pointer"
                onClick={() => catalogue.retry()}
                style={{
                  padding: "4px 10px",
                  "font-size": "12px",
                  color: "var(--color-fg)",
                  background: "none",
                  border: "1px solid var(--color-border)",
                  "border-radius": "8px",
                }}
              >
                Try again
              </button>
            </div>
          </Match>
          <Match when={courses().length === 0}>
            <div class="text-center" style={{ padding: "80px 0", color: "var(--color-fg-muted)" }}>
              <div class="flex justify-center" style={{ "margin-bottom": "12px" }}>
                <Icon name="book-open" size={32} style={{ opacity: 0.3 }} />
              </div>
              <div style={{ "font-size": "13px" }}>No courses are available for this account yet.</div>
            </div>
          </Match>
          <Match when={true}>
            <div class="flex flex-col" style={{ gap: "10px" }} ref={() => markCoursesShown()}>
              <For each={courses()}>
                {(course) => (
                  <CourseCard
                    course={course}
                    live={liveMap.isLive(course.id)}
                    onOpen={() => navigate(cardTarget(course))}
                    onOpenSelfPaced={() => navigate(selfPacedTarget(course))}
                  />
                )}
              </For>
            </div>
          </Match>
        </Switch>
      </main>
    </div>
  );
}

function SignOutButton(props: { onClick: () => void }): JSX.Element {
  const [hovered, setHovered] = createSignal(false);
  return (
    <button
      type="button"
      class="flex items-center cursor-pointer transition-colors"
      onClick={() => props.onClick()}
      onMouseEnter={() => setHovered(true)}
      onMouseLeave={() => setHovered(false)}
      style={{
        gap: "6px",
        padding: "5px 10px",
        border: "1px solid var(--color-border)",
        "border-radius": "8px",
        background: "none",
        "font-size": "12px",
        color: hovered() ? "var(--color-fg)" : "var(--color-fg-muted)",
      }}
    >
      <Icon name="log-out" size={13} />
      Sign out
    </button>
  );
}

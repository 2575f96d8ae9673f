// The lobby at "/": the published courses this student may open, which of their classes are live,
// and the way into each course.
import { createEffect, createMemo, For, Match, on, onCleanup, onMount, Show, Switch, type JSX } from "solid-js";
import { useLocation, useNavigate } from "@solidjs/router";
import { accessUnanswered, currentUser, studentAccess } from "../signin/auth-store";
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
import { announce } from "../components/announcer";
import { arrivalLine } from "./lobby/arrival";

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

  // Sent here by a course whose access ended while the student was in it: said, not left to guess.
  const location = useLocation();
  const arrival = createMemo(() => arrivalLine(location.state, catalogue.value()));
  onMount(() => {
    const line = arrival();
    if (line) announce(line);
  });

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
      <header class="app-header px-[24px]">
        <div class="flex items-center gap-[8px]">
          <Icon name="radio" size={15} color="var(--color-teal)" />
          <span class="text-[14px] font-semibold fg">Quillmont</span>
        </div>
        <div class="flex-1" />
        <span class="text-[12px] fg-muted">{currentUser()?.email ?? ""}</span>
        <ClassNoticesButton />
        <ThemeButton />
        <button type="button" class="outline-button hover-fg transition-colors" onClick={signOut}>
          <Icon name="log-out" size={13} />
          Sign out
        </button>
      </header>

      <main class="flex-1 overflow-y-auto w-full max-w-[800px] mx-auto px-[40px] py-[48px]">
        <h1 class="text-[22px] font-bold fg mb-[4px]">Your Courses</h1>
        <p class="text-[13px] fg-muted mb-[32px]">Click a course to join — you'll be admitted automatically when class begins.</p>
        <Show when={arrival()}>
          {(line) => (
            <p data-access-ended class="text-[13px] fg mb-[12px]">
              {line()}
            </p>
          )}
        </Show>
        <div aria-live="polite">
          {/* Also while the student's access check waits for the cloud: their courses come with it. */}
          <Show when={connection.lost() || accessUnanswered()}>
            <p data-connection-line class="text-[12px] fg-muted mb-[12px]">
              Reconnecting… Courses and live badges will update when the connection is back.
            </p>
          </Show>
        </div>
        <Switch>
          {/* A stored student is shown before their access record arrives: until it has, the
              visible courses are not known either. */}
          <Match when={request().state === "loading" || (request().state === "loaded" && !studentAccess())}>
            <div class="flex flex-col gap-[10px]" aria-busy="true">
              <For each={[0, 1, 2]}>{() => <div class="card h-[76px] opacity-40" />}</For>
            </div>
          </Match>
          <Match when={request().state === "failed"}>
            <div class="flex items-center gap-[12px]">
              <div role="alert" class="text-[13px] fg-red">
                Failed to load courses.
              </div>
              <button type="button" class="outline-button py-[4px] fg" onClick={() => catalogue.retry()}>
                Try again
              </button>
            </div>
          </Match>
          <Match when={courses().length === 0}>
            <div class="text-center py-[80px] fg-muted">
              <div class="flex justify-center mb-[12px]">
                <Icon name="book-open" size={32} class="opacity-30" />
              </div>
              <div class="text-[13px]">No courses are available for this account yet.</div>
            </div>
          </Match>
          <Match when={true}>
            <div class="flex flex-col gap-[10px]" ref={() => markCoursesShown()}>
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

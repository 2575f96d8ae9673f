// Used by the two course views: a course the student's access record does not open sends the
// student back to the lobby, replacing the history entry. When the course was open while the view
// was shown, the lobby is told that the access has ended, so it can say so.
import { createEffect, Show, type JSX } from "solid-js";
import { useNavigate } from "@solidjs/router";
import { hasCourseAccess } from "../signin/access";
import { studentAccess } from "../signin/auth-store";
import { Splash } from "../components/Splash";
import type { LobbyArrival } from "./lobby/arrival";

/** True once the access record is known and does not open `courseId`. */
export function courseDenied(courseId: string): boolean {
  const access = studentAccess();
  return access !== null && !hasCourseAccess(access, courseId);
}

export function CourseAccessGuard(props: { courseId: string; children: JSX.Element }): JSX.Element {
  const navigate = useNavigate();
  let wasOpen = false;
  createEffect(() => {
    if (!courseDenied(props.courseId)) {
      if (studentAccess() !== null) wasOpen = true;
      return;
    }
    const state: LobbyArrival | undefined = wasOpen ? { accessEnded: props.courseId } : undefined;
    navigate("/", { replace: true, state });
  });
  return (
    <Show when={!courseDenied(props.courseId)} fallback={<Splash text="Redirecting…" />}>
      {props.children}
    </Show>
  );
}

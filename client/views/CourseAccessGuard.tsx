// Used by the two course views: a course the student's access record does not open sends the
// student back to the lobby, replacing the history entry.
import { createEffect, Show, type JSX } from "solid-js";
import { useNavigate } from "@solidjs/router";
import { hasCourseAccess } from "../signin/access";
import { studentAccess } from "../signin/auth-store";
import { Splash } from "../components/Splash";

/** True once the access record is known and does not open `courseId`. */
export function courseDenied(courseId: string): boolean {
  const access = studentAccess();
  return access !== null && !hasCourseAccess(access, courseId);
}

export function CourseAccessGuard(props: { courseId: string; children: JSX.Element }): JSX.Element {
  const navigate = useNavigate();
  createEffect(() => {
    if (courseDenied(props.courseId)) navigate("/", { replace: true });
  });
  return (
    <Show when={!courseDenied(props.courseId)} fallback={<Splash text="Redirecting…" />}>
      {props.children}
    </Show>
  );
}

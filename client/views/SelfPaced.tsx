// The self-paced lesson player at /courses/:courseId/learn, behind the course access rule. Another
// course id builds the player afresh.
import { Show, type JSX } from "solid-js";
import { useParams } from "@solidjs/router";
import { CourseAccessGuard } from "./CourseAccessGuard";
import { SelfPacedPlayer } from "./selfpaced/SelfPacedPlayer";

export default function SelfPaced(): JSX.Element {
  const params = useParams<{ courseId: string }>();
  return (
    <CourseAccessGuard courseId={params.courseId}>
      <Show when={params.courseId} keyed>
        {(courseId) => <SelfPacedPlayer courseId={courseId} />}
      </Show>
    </CourseAccessGuard>
  );
}

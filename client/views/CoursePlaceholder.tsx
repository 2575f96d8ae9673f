// Stand-in for a course view until it is built: the header with the way back, behind the course access rule.
import type { JSX } from "solid-js";
import { useNavigate, useParams } from "@solidjs/router";
import { CourseAccessGuard } from "../app/CourseAccessGuard";
import { ThemeButton } from "../components/ThemeButton";

export function CoursePlaceholder(): JSX.Element {
  const params = useParams<{ courseId: string }>();
  const navigate = useNavigate();
  return (
    <CourseAccessGuard courseId={params.courseId}>
      <div class="shell">
        <header
          class="flex items-center justify-between px-4 py-2 border-b"
          style={{ background: "var(--color-surface)", "border-color": "var(--color-border)" }}
        >
          <button
            type="button"
            class="cursor-pointer"
            onClick={() => navigate("/")}
            style={{ "font-size": "12px", color: "var(--color-fg-muted)" }}
          >
            Back
          </button>
          <span style={{ "font-size": "12px", color: "var(--color-fg-muted)" }}>{params.courseId}</span>
          <ThemeButton size={28} fill="var(--color-elevated)" />
        </header>
        <main class="flex-1" />
      </div>
    </CourseAccessGuard>
  );
}

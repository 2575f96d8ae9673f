// Shown until the instructor starts the class (and whenever it stops): the student is admitted
// by itself when the session goes live.
import type { JSX } from "solid-js";
import { Icon } from "../../components/Icon";

export function WaitingScreen(props: { courseTitle: string | undefined; onBack: () => void }): JSX.Element {
  return (
    <div
      role="main"
      class="flex flex-col items-center justify-center h-screen"
      style={{ background: "var(--color-bg)", gap: "16px", padding: "24px" }}
    >
      <div
        class="flex items-center justify-center rounded-full"
        style={{
          width: "64px",
          height: "64px",
          background: "var(--color-teal-dim)",
          border: "1px solid rgba(45,212,191,0.2)",
        }}
      >
        <Icon name="radio" size={28} color="var(--color-teal)" style={{ opacity: 0.6 }} />
      </div>
      <h1 style={{ "font-size": "18px", "font-weight": 700, color: "var(--color-fg)" }}>{props.courseTitle ?? "Class"}</h1>
      <p style={{ "font-size": "14px", color: "var(--color-fg-muted)" }}>Waiting for the instructor to start the session…</p>
      <div
        class="flex items-center rounded-full"
        style={{
          gap: "8px",
          padding: "6px 14px",
          background: "var(--color-surface)",
          border: "1px solid var(--color-border)",
        }}
      >
        <span
          class="rounded-full"
          style={{ width: "8px", height: "8px", background: "var(--color-fg-muted)", animation: "pulse-live 2s infinite" }}
        />
        <span style={{ "font-size": "12px", color: "var(--color-fg-muted)" }}>You'll be admitted automatically when class begins</span>
      </div>
      <button
        type="button"
        class="cursor-pointer transition-colors"
        onClick={() => props.onBack()}
        style={{
          "margin-top": "8px",
          padding: "6px 14px",
          "font-size": "12px",
          color: "var(--color-fg-secondary)",
          background: "none",
          border: "1px solid var(--color-border)",
          "border-radius": "8px",
        }}
      >
        ← Back to courses
      </button>
    </div>
  );
}

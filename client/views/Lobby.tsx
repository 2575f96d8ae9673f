// Placeholder lobby until the course list lands: the signed-in student, the theme button and
// "Sign out".
import type { JSX } from "solid-js";
import { currentUser, signOutStudent } from "../app/signin";
import { Icon } from "../components/Icon";
import { ThemeButton } from "../components/ThemeButton";

export default function Lobby(): JSX.Element {
  const signOut = () => {
    signOutStudent().catch((error: unknown) => console.error("Sign-out failed:", error));
  };
  return (
    <div class="shell">
      <header
        class="flex items-center justify-between px-5 py-3 border-b"
        style={{ background: "var(--color-surface)", "border-color": "var(--color-border)" }}
      >
        <div class="flex items-center" style={{ gap: "8px" }}>
          <Icon name="radio" size={15} color="var(--color-teal)" />
          <span style={{ "font-size": "14px", "font-weight": 600, color: "var(--color-fg)" }}>Quillmont</span>
        </div>
        <div class="flex items-center gap-3">
          <span style={{ "font-size": "12px", color: "var(--color-fg-muted)" }}>{currentUser()?.email ?? ""}</span>
          <ThemeButton />
          <button
            type="button"
            class="flex items-center cursor-pointer transition-colors"
            onClick={signOut}
            style={{
              gap: "6px",
              padding: "5px 10px",
              border: "1px solid var(--color-border)",
              "border-radius": "8px",
              background: "none",
              "font-size": "12px",
              color: "var(--color-fg-muted)",
            }}
          >
            <Icon name="log-out" size={13} />
            Sign out
          </button>
        </div>
      </header>
      <main class="flex-1 flex items-center justify-center" style={{ color: "var(--color-fg-muted)" }}>
        Courses appear here.
      </main>
    </div>
  );
}

// The sign-in screen: an address, a button that e-mails a sign-in link, then a check-your-email
// card that follows the relay until the root view replaces the screen.
import { createEffect, createSignal, on, onMount, Show, type JSX } from "solid-js";
import { authError, relayStatus, setAuthError } from "../signin/auth-store";
import { startSignIn } from "../signin/signin";
import { Icon } from "../components/Icon";
import { markFirstScreen } from "../page/startup-marks";

export default function Login(): JSX.Element {
  const [address, setAddress] = createSignal("");
  const [sent, setSent] = createSignal(false);
  const [localError, setLocalError] = createSignal("");
  const [sending, setSending] = createSignal(false);
  const [inputFocused, setInputFocused] = createSignal(false);
  onMount(markFirstScreen);

  // A sign-in that ended without admission brings the form back, which then shows why.
  createEffect(
    on(authError, (message) => {
      if (message) setSent(false);
    }),
  );

  const shownError = () => localError() || authError() || "";

  const submit = async (event: SubmitEvent) => {
    event.preventDefault();
    if (sending()) return;
    setLocalError("");
    setAuthError(null);
    setSending(true);
    try {
      await startSignIn(address());
      setSent(true);
    } catch (error) {
      setLocalError(error instanceof Error ? error.message : "Something went wrong.");
    } finally {
      setSending(false);
    }
  };

  const useDifferentEmail = () => {
    // Cleared first: the form's field is built afresh from the address when it comes back.
    setAddress("");
    setSent(false);
  };

  return (
    <div
      style={{
        width: "100%",
        height: "100%",
        background: "var(--color-bg)",
        display: "flex",
        "align-items": "center",
        "justify-content": "center",
      }}
    >
      <div style={{ width: "100%", "max-width": "400px", padding: "0 24px" }}>
        <div role="banner" class="flex items-center" style={{ gap: "10px", "margin-bottom": "40px" }}>
          <div
            class="flex items-center justify-center flex-shrink-0"
            style={{
              width: "36px",
              height: "36px",
              "border-radius": "8px",
              background: "var(--color-teal-dim)",
            }}
          >
            <Icon name="radio" size={18} color="var(--color-teal)" />
          </div>
          <div>
            <div style={{ "font-size": "14px", "font-weight": 600, color: "var(--color-fg)" }}>Quillmont</div>
            <div style={{ "font-size": "11px", color: "var(--color-fg-muted)" }}>Student Portal</div>
          </div>
        </div>

        <div
          role="main"
          style={{
            background: "var(--color-surface)",
            border: "1px solid var(--color-border)",
            "border-radius": "16px",
            padding: "32px",
          }}
        >
          <Show
            when={sent()}
            fallback={
              <form onSubmit={submit}>
                <h1
                  style={{
                    "font-size": "20px",
                    "font-weight": 700,
                    color: "var(--color-fg)",
                    "margin-bottom": "6px",
                  }}
                >
                  Sign in
                </h1>
                <p style={{ "font-size": "13px", color: "var(--color-fg-secondary)", "margin-bottom": "24px" }}>
                  No password needed — we'll email you a link.
                </p>
                <input
                  type="email"
                  required
                  placeholder="you@example.com"
                  aria-label="Email address"
                  autocomplete="email"
                  // Left uncontrolled: an e-mail field reports its text with the surrounding spaces
                  // stripped, and writing that back while the spaces are still on screen moves the caret.
                  ref={(input) => (input.value = address())}
                  onInput={(event) => setAddress(event.currentTarget.value)}
                  onFocus={() => setInputFocused(true)}
                  onBlur={() => setInputFocused(false)}
                  style={{
                    display: "block",
                    width: "100%",
                    padding: "12px 16px",
                    background: "var(--color-elevated)",
                    border: `1px solid ${inputFocused() ? "var(--color-teal)" : "var(--color-border)"}`,
                    "border-radius": "10px",
                    "font-size": "14px",
                    color: "var(--color-fg)",
                    outline: "none",
                    "font-family": "inherit",
                    "margin-bottom": "12px",
                  }}
                />
                <Show when={shownError()}>
                  <div role="alert" style={{ "font-size": "12px", color: "var(--color-red)", "margin-bottom": "10px" }}>
                    {shownError()}
                  </div>
                </Show>
                <button
                  type="submit"
                  disabled={sending()}
                  style={{
                    width: "100%",
                    display: "flex",
                    "align-items": "center",
                    "justify-content": "center",
                    gap: "8px",
                    padding: "12px",
                    background: "var(--color-teal-solid)",
                    color: "#0f0f14",
                    "font-size": "14px",
                    "font-weight": 600,
                    border: "none",
                    "border-radius": "10px",
                    cursor: sending() ? "default" : "pointer",
                    opacity: sending() ? 0.6 : 1,
                    transition: "opacity 0.15s",
                  }}
                >
                  <Show when={sending()} fallback={<>Send Sign-In Link<Icon name="arrow-right" size={15} /></>}>
                    Sending…
                  </Show>
                </button>
              </form>
            }
          >
            <div style={{ "text-align": "center", padding: "8px 0" }}>
              <div role="heading" aria-level={1} style={{ "font-size": "15px", "font-weight": 600, color: "var(--color-fg)", "margin-bottom": "8px" }}>
                Check your email
              </div>
              <p style={{ "font-size": "13px", color: "var(--color-fg-secondary)" }}>
                {"Click the link sent to "}
                <strong style={{ "font-weight": 700, color: "var(--color-fg)" }}>{address()}</strong>
                {" — you'll be signed in automatically."}
              </p>
              <Show when={relayStatus() === "waiting"}>
                <StatusLine color="var(--color-fg-muted)">Waiting for sign-in from browser...</StatusLine>
              </Show>
              <Show when={relayStatus() === "signing-in"}>
                <StatusLine color="var(--color-teal)">Completing sign-in...</StatusLine>
              </Show>
              <Show when={relayStatus() === "error"}>
                <StatusLine color="var(--color-red)">Sign-in failed. Please try again.</StatusLine>
              </Show>
              <Show when={authError()}>
                <StatusLine color="var(--color-red)">{authError()}</StatusLine>
              </Show>
              <button
                type="button"
                onClick={useDifferentEmail}
                style={{
                  "margin-top": "20px",
                  "font-size": "12px",
                  color: "var(--color-fg-muted)",
                  "text-decoration": "underline",
                  border: "none",
                  background: "none",
                  cursor: "pointer",
                }}
              >
                Use a different email
              </button>
            </div>
          </Show>
        </div>
      </div>
    </div>
  );
}

function StatusLine(props: { color: string; children: JSX.Element }): JSX.Element {
  return <div style={{ "font-size": "12px", "margin-top": "12px", color: props.color }}>{props.children}</div>;
}

// The sign-in screen: an address, a button that e-mails a sign-in link, then a check-your-email
// card that follows the relay until the root view replaces the screen.
import { createEffect, createSignal, on, onMount, Show, type JSX } from "solid-js";
import { authError, relayStatus, setAuthError } from "../signin/auth-store";
import { startSignIn } from "../signin/signin";
import { Icon } from "../components/Icon";
import { StatusLine } from "../components/StatusLine";
import { markFirstScreen } from "../page/startup-marks";

export default function Login(): JSX.Element {
  const [address, setAddress] = createSignal("");
  const [sent, setSent] = createSignal(false);
  const [localError, setLocalError] = createSignal("");
  const [sending, setSending] = createSignal(false);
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
    <div class="flex items-center justify-center w-full h-full bg-(--color-bg)">
      <div class="w-full max-w-[400px] px-[24px]">
        <div role="banner" class="flex items-center gap-[10px] mb-[40px]">
          <div class="flex items-center justify-center flex-shrink-0 size-[36px] rounded-[8px] bg-(--color-teal-dim)">
            <Icon name="radio" size={18} color="var(--color-teal)" />
          </div>
          <div>
            <div class="text-[14px] font-semibold fg">Quillmont</div>
            <div class="text-[11px] fg-muted">Student Portal</div>
          </div>
        </div>

        <div role="main" class="card rounded-[16px] p-[32px]">
          <Show
            when={sent()}
            fallback={
              <form onSubmit={submit}>
                <h1 class="text-[20px] font-bold fg mb-[6px]">Sign in</h1>
                <p class="text-[13px] fg-secondary mb-[24px]">No password needed — we'll email you a link.</p>
                <input
                  type="email"
                  required
                  placeholder="you@example.com"
                  aria-label="Email address"
                  autocomplete="email"
                  class="field signin-field"
                  // Left uncontrolled: an e-mail field reports its text with the surrounding spaces
                  // stripped, and writing that back while the spaces are still on screen moves the caret.
                  ref={(input) => (input.value = address())}
                  onInput={(event) => setAddress(event.currentTarget.value)}
                />
                <Show when={shownError()}>
                  <div role="alert" class="text-[12px] fg-red mb-[10px]">
                    {shownError()}
                  </div>
                </Show>
                <button type="submit" class="signin-button" disabled={sending()}>
                  <Show when={sending()} fallback={<>Send Sign-In Link<Icon name="arrow-right" size={15} /></>}>
                    Sending…
                  </Show>
                </button>
              </form>
            }
          >
            <div class="text-center py-[8px]">
              <div role="heading" aria-level={1} class="text-[15px] font-semibold fg mb-[8px]">
                Check your email
              </div>
              <p class="text-[13px] fg-secondary">
                {"Click the link sent to "}
                <strong class="font-bold fg">{address()}</strong>
                {" — you'll be signed in automatically."}
              </p>
              <Show when={relayStatus() === "waiting"}>
                <StatusLine tone="waiting">Waiting for sign-in from browser...</StatusLine>
              </Show>
              <Show when={relayStatus() === "signing-in"}>
                <StatusLine tone="working">Completing sign-in...</StatusLine>
              </Show>
              <Show when={relayStatus() === "error"}>
                <StatusLine tone="failed">Sign-in failed. Please try again.</StatusLine>
              </Show>
              <Show when={authError()}>
                <StatusLine tone="failed">{authError()}</StatusLine>
              </Show>
              <button type="button" class="mt-[20px] text-[12px] fg-muted underline cursor-pointer" onClick={useDifferentEmail}>
                Use a different email
              </button>
            </div>
          </Show>
        </div>
      </div>
    </div>
  );
}

// The gate in front of everything: the splash until the sign-in state is known, then the sign-in
// screen while nobody is signed in (whatever the path), otherwise the router. At start the state
// is usually known before the first frame (signin/first-route.ts), so no splash is drawn first.
import { createEffect, createMemo, Show, Suspense, type JSX } from "solid-js";
import { authEpoch, authReady, currentUser } from "../signin/auth-store";
import { AppRouter } from "./AppRouter";
import { Splash } from "../components/Splash";
// Every new student's first screen, loaded with the page so it can be the first frame; the sign-in
// library it calls is loaded after that frame (signin/signin.ts).
import Login from "../views/Login";
import { markStartup, STARTUP_MARKS } from "../page/startup-marks";

export function RootView(): JSX.Element {
  // A new key after every check: the tree is torn down when a check starts and built afresh when
  // it ends, so views and the sign-in screen start with fresh local state after each sign-in/out.
  const readyKey = createMemo(() => (authReady() ? authEpoch() + 1 : 0));
  createEffect(() => {
    if (authReady()) markStartup(STARTUP_MARKS.authReady);
  });
  return (
    <Show when={readyKey()} keyed fallback={<Splash />}>
      {(_epoch) => (
        <Suspense fallback={<Splash />}>
          <Show when={currentUser()} fallback={<Login />}>
            <AppRouter />
          </Show>
        </Suspense>
      )}
    </Show>
  );
}

// The gate in front of everything: the splash until the sign-in state is known, then the sign-in
// screen while nobody is signed in (whatever the path), otherwise the router.
import { createEffect, createMemo, lazy, Show, Suspense, type JSX } from "solid-js";
import { authEpoch, authReady, currentUser } from "../signin/auth-store";
import { AppRouter } from "./AppRouter";
import { Splash } from "../components/Splash";
import { markStartup, STARTUP_MARKS } from "../page/startup-marks";

// Every new student's first screen: its module starts loading with the page, while the sign-in
// state is still being restored, so the screen never waits for it once the state is known. A
// failed early load is retried when the screen is shown, which then reports it.
const Login = lazy(() => import("../views/Login"));
Login.preload().catch(() => undefined);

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

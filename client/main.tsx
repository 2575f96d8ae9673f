// The client's entry module, run once when the start page loads it.
import "./styles/global.css";
import { render } from "solid-js/web";
// 1. The Firebase app (a failure here reaches the start page's own error handlers); the handles
//    come with the modules that use them, the sign-in library after the first frame.
import { cloudSettings } from "./data/firebase";
// 2. The sign-in state with the `getStudentAccess` callable, and the stored theme.
import { authStore } from "./signin/auth-store";
import { readFirstRoute } from "./signin/first-route";
import { watchAuthState } from "./signin/signin";
import type { FirstShown } from "./signin/watcher";
import { applyTheme } from "./page/theme";
import { runBoot } from "./app/boot";
import { RootView } from "./app/RootView";
import { mountAnnouncer } from "./components/announcer";
import { afterFirstFrame, markStartup, STARTUP_MARKS } from "./page/startup-marks";

markStartup(STARTUP_MARKS.boot);

// Who is signed in is read from local storage before anything is drawn, so the first frame is the
// screen the student needs: the sign-in screen, or the lobby confirmed once the library has loaded.
const { route, stored } = readFirstRoute(localStorage, cloudSettings.firebase.apiKey);
let firstShown: FirstShown;
if (route === "lobby" && stored.kind === "student") {
  authStore.setCurrentUser(stored.student);
  authStore.setAuthReady(true);
  firstShown = { uid: stored.student.uid };
} else if (route === "sign-in") {
  authStore.setAuthReady(true);
  firstShown = null;
}

// The auth-state watcher, started once: with a student stored, at once, since their check is the
// longest way to the lobby's cards; with nobody stored, when the first frame is drawn.
let watching = false;
const startWatching = () => {
  if (watching) return;
  watching = true;
  watchAuthState(firstShown);
};
if (route === "lobby") startWatching();

// 3. Theme before anything mounts, then the watcher, then the root view, all in this task: the
// first frame is the screen the student needs, never the page's bare background.
runBoot({
  applyTheme,
  watchAuthState: () => {
    if (route === "lobby") return;
    // The sign-in library loads after the first frame; a hidden window draws none, so also
    // after a while without one.
    afterFirstFrame(startWatching);
    setTimeout(startWatching, 3000);
  },
  mount: (root) => {
    mountAnnouncer();
    render(() => <RootView />, root);
  },
});

// No view uses the storage handle: it is created once the first frame is on show.
afterFirstFrame(() => {
  import("./data/storage").catch((error: unknown) => console.error("Creating the storage handle failed:", error));
});

// The client's entry module, run once when the start page loads it.
import "./styles/global.css";
import { render } from "solid-js/web";
// 1. The Firebase app and sign-in handles (a failure here reaches the start page's own error
//    handlers); the other handles come with the modules that use them.
import "./data/firebase";
// 2. The sign-in state with the `getStudentAccess` callable, and the stored theme.
import { watchAuthState } from "./signin/signin";
import { applyTheme } from "./page/theme";
import { runBoot } from "./app/boot";
import { RootView } from "./app/RootView";
import { mountAnnouncer } from "./components/announcer";
import { afterFirstScreen, markStartup, STARTUP_MARKS } from "./page/startup-marks";

markStartup(STARTUP_MARKS.boot);

// 3. Theme before anything mounts, then the watcher, then the root view.
runBoot({
  applyTheme,
  watchAuthState,
  mount: (root) => {
    mountAnnouncer();
    render(() => <RootView />, root);
  },
});

// No view uses the storage handle: it is created once the first screen is on show.
afterFirstScreen(() => {
  import("./data/storage").catch((error: unknown) => console.error("Creating the storage handle failed:", error));
});

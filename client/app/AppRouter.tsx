// The router over the three learning views, shown once a student is signed in and admitted.
// Each view is its own module, loaded the first time it is shown; the splash covers the wait.
import { lazy, type JSX } from "solid-js";
import { Navigate, Route, Router } from "@solidjs/router";

/** Loaded before the first frame when a stored student's first frame is the lobby (main.tsx). */
export const Lobby = lazy(() => import("../views/Lobby"));
const Classroom = lazy(() => import("../views/Classroom"));
const SelfPaced = lazy(() => import("../views/SelfPaced"));

export function AppRouter(): JSX.Element {
  return (
    <Router>
      <Route path="/" component={Lobby} />
      <Route path="/courses/:courseId/live" component={Classroom} />
      <Route path="/courses/:courseId/learn" component={SelfPaced} />
      {/* The client never links outside the table; a stray address lands in the lobby. */}
      <Route path="*" component={() => <Navigate href="/" />} />
    </Router>
  );
}

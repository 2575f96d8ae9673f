// The router over the three learning views, shown once a student is signed in and admitted.
// The lobby comes with the page: it is a stored student's first frame, drawn in the same task as
// the page's script runs (its cloud libraries load beside it, see data/). The course views are
// their own modules, loaded the first time they are shown; the splash covers the wait.
import { lazy, type JSX } from "solid-js";
import { Navigate, Route, Router } from "@solidjs/router";
import Lobby from "../views/Lobby";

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

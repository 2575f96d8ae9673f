// The lobby's live map: one session watcher per watched course, all replaced together whenever
// the listed courses change, and the `live` each watcher last reported. A watcher whose
// subscription was cancelled shows its course as not live until it hears from the node again.
import { createSignal, type Accessor } from "solid-js";
import type { Course } from "../../../model/records";
import type { LiveSessionSummary } from "../../data/session-summary";
import type { WatcherStatus } from "../../data/watcher";
import { watchesSession } from "./course-list";

export type WatchSession = (
  courseId: string,
  deliver: (summary: LiveSessionSummary) => void,
  onStatus: (status: WatcherStatus) => void,
) => () => void;

export interface LiveMap {
  /** True only when the course's watcher last reported `live` true. */
  isLive(courseId: string): boolean;
  /** Stops every current watcher, empties the map and watches each of `courses` that can be live. */
  follow(courses: readonly Pick<Course, "id" | "mode">[]): void;
  /** Stops every current watcher. */
  stop(): void;
  /** The ids being watched now, for tests and diagnostics. */
  watched: Accessor<readonly string[]>;
}

export function createLiveMap(watchSession: WatchSession): LiveMap {
  const [live, setLive] = createSignal<ReadonlyMap<string, boolean>>(new Map());
  const [watched, setWatched] = createSignal<readonly string[]>([]);
  let stops: (() => void)[] = [];
  // Bumped at every replacement: a report from an earlier generation never reaches the new map,
  // even if its subscription delivers once more on its way out.
  let generation = 0;

  function stop(): void {
    generation++;
    const current = stops;
    stops = [];
    for (const stopOne of current) stopOne();
    setWatched([]);
  }

  function follow(courses: readonly Pick<Course, "id" | "mode">[]): void {
    stop();
    setLive(new Map());
    const mine = generation;
    const ids = courses.filter(watchesSession).map((course) => course.id);
    for (const id of ids) {
      stops.push(
        watchSession(
          id,
          (summary) => {
            if (mine !== generation) return;
            setLive((map) => new Map(map).set(id, summary.live === true));
          },
          (status) => {
            if (mine === generation && status.state === "waiting") setLive((map) => new Map(map).set(id, false));
          },
        ),
      );
    }
    setWatched(ids);
  }

  return { isLive: (courseId) => live().get(courseId) === true, follow, stop, watched };
}

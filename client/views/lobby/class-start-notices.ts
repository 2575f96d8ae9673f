// Puts the class-start rule between the session feed and the lobby's live map: each watcher
// remembers its own previous report, so a watcher's first report (the state when the lobby was
// drawn) never announces, and every replaced watcher starts afresh.
import type { LiveSessionSummary } from "../../data/session-summary";
import { announcesClassStart, CLASS_START_BODY, classStartTag } from "./class-start-rule";
import type { WatchSession } from "./live-map";

export interface ClassStartNoticeDeps {
  /** The course's title, or undefined when it is no longer listed. */
  titleOf(courseId: string): string | undefined;
  windowActive(): boolean;
  enabled(): boolean;
  show(notice: { tag: string; title: string; body: string; onActivate(): void }): void;
  /** Opens the course's live classroom. */
  join(courseId: string): void;
}

export function withClassStartNotices(watch: WatchSession, deps: ClassStartNoticeDeps): WatchSession {
  return (courseId, deliver, onStatus) => {
    let previous: boolean | undefined;
    return watch(courseId, (summary: LiveSessionSummary) => {
      const live = summary.live === true;
      const report = { previous, live, windowActive: deps.windowActive(), enabled: deps.enabled() };
      previous = live;
      const title = deps.titleOf(courseId);
      if (title !== undefined && announcesClassStart(report)) {
        deps.show({ tag: classStartTag(courseId), title, body: CLASS_START_BODY, onActivate: () => deps.join(courseId) });
      }
      deliver(summary);
    }, onStatus);
  };
}

// The live class feed over one Realtime Database handle: the session node of a course and the
// instructor's current broadcast action for a lesson, as value subscriptions.
//
// Each subscription is a watcher: when the database refuses or cancels it, it subscribes again on
// the retry schedule for as long as it is wanted, and reports its state so the views can say so.
import { type Database, onValue, ref } from "firebase/database";
import { broadcastPath, sessionPath } from "../../model/live-nodes";
import { isDatabaseKey } from "../../model/paths";
import { type BroadcastAction, readBroadcastAction } from "../../model/records";
import { type LiveSessionSummary, summarizeLiveSession } from "./session-summary";
import { watch, type WatcherStatus } from "./watcher";

/** Stops a subscription; calling it again does nothing. */
export type StopWatching = () => void;

/** Hears a watcher's state at every change (see watcher.ts). */
export type OnWatcherStatus = (status: WatcherStatus) => void;

export interface LiveFeed {
  /** Delivers a summary of `sessions/{courseId}` now and at every change. */
  watchLiveSession(courseId: string, deliver: (summary: LiveSessionSummary) => void, onStatus?: OnWatcherStatus): StopWatching;
  /** Delivers `broadcasts/{courseId}/{lessonId}/current` now and at every change; empty values are skipped. */
  watchBroadcast(courseId: string, lessonId: string, deliver: (action: BroadcastAction) => void, onStatus?: OnWatcherStatus): StopWatching;
}

/** What the feed tells the page's connection store, and hears from it (connection-store.ts). */
export interface FeedConnection {
  /** A value arrived: the connection is alive. */
  heard(): void;
  /** Calls `run` each time the connection is made again; returns a stop. */
  onConnected(run: () => void): () => void;
}

/**
 * `clock` gives the time, in ms since the epoch, at which an arriving session value is judged;
 * `connection` hears of every value, and waiting watchers try again as soon as it is back.
 */
export function createLiveFeed(db: Database, clock: () => number = Date.now, connection?: FeedConnection): LiveFeed {
  function subscribe(path: string, deliver: (value: unknown) => void, onStatus?: OnWatcherStatus): StopWatching {
    return watch<unknown>({
      subscribe: (value, cancelled) =>
        onValue(
          ref(db, path),
          (snapshot) => {
            connection?.heard();
            value(snapshot.val());
          },
          cancelled,
        ),
      deliver,
      onStatus,
      reconnected: connection?.onConnected,
    });
  }

  return {
    watchLiveSession(courseId, deliver, onStatus) {
      // An id that cannot name a node (the SDK would throw) has no session: not live, once.
      if (!isDatabaseKey(courseId)) {
        queueMicrotask(() => deliver(summarizeLiveSession(null, clock())));
        return () => {};
      }
      return subscribe(sessionPath(courseId), (value) => deliver(summarizeLiveSession(value, clock())), onStatus);
    },

    watchBroadcast(courseId, lessonId, deliver, onStatus) {
      // The lesson id comes from the instructor's session node; one that cannot name a node has
      // no broadcast, which is the same as an empty one: nothing is delivered.
      if (!isDatabaseKey(courseId) || !isDatabaseKey(lessonId)) return () => {};
      return subscribe(broadcastPath(courseId, lessonId), (value) => {
        const action = readBroadcastAction(value);
        // The node removed (or holding no record): ignored, so what the last action set stays.
        if (action) deliver(action);
      }, onStatus);
    },
  };
}

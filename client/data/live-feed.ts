// The live class feed over one Realtime Database handle: the session node of a course and the
// instructor's current broadcast action for a lesson, as value subscriptions.
//
// No error handler is registered: when the database refuses or cancels a subscription, values
// simply stop arriving and the views keep their last state.
import { type Database, onValue, ref } from "firebase/database";
import { isDatabaseKey } from "../../model/paths";
import { type BroadcastAction, readBroadcastAction } from "../../model/records";
import { type LiveSessionSummary, summarizeLiveSession } from "./session-summary";

/** Stops a subscription; calling it again does nothing. */
export type StopWatching = () => void;

export interface LiveFeed {
  /** Delivers a summary of `sessions/{courseId}` now and at every change. */
  watchLiveSession(courseId: string, deliver: (summary: LiveSessionSummary) => void): StopWatching;
  /** Delivers `broadcasts/{courseId}/{lessonId}/current` now and at every change; empty values are skipped. */
  watchBroadcast(courseId: string, lessonId: string, deliver: (action: BroadcastAction) => void): StopWatching;
}

/** `clock` gives the time, in ms since the epoch, at which an arriving session value is judged. */
export function createLiveFeed(db: Database, clock: () => number = Date.now): LiveFeed {
  function subscribe(path: string, deliver: (value: unknown) => void): StopWatching {
    let stop: (() => void) | null = onValue(ref(db, path), (snapshot) => deliver(snapshot.val()));
    return () => {
      stop?.();
      stop = null;
    };
  }

  return {
    watchLiveSession(courseId, deliver) {
      // An id that cannot name a node (the SDK would throw) has no session: not live, once.
      if (!isDatabaseKey(courseId)) {
        queueMicrotask(() => deliver(summarizeLiveSession(null, clock())));
        return () => {};
      }
      return subscribe(`sessions/${courseId}`, (value) => deliver(summarizeLiveSession(value, clock())));
    },

    watchBroadcast(courseId, lessonId, deliver) {
      // The lesson id comes from the instructor's session node; one that cannot name a node has
      // no broadcast, which is the same as an empty one: nothing is delivered.
      if (!isDatabaseKey(courseId) || !isDatabaseKey(lessonId)) return () => {};
      return subscribe(`broadcasts/${courseId}/${lessonId}/current`, (value) => {
        const action = readBroadcastAction(value);
        // The node removed (or holding no record): ignored, so what the last action set stays.
        if (action) deliver(action);
      });
    },
  };
}

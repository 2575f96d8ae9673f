// The live feed on the page's database handle: what the views import. The Realtime Database SDK is
// loaded with the first subscription, so a view's first frame never waits for it.
import { connection } from "./connection";
import type { LiveFeed } from "./live-feed";
import { loadOnUse, startWhenLoaded } from "./load-on-use";

export type { LiveFeed, StopWatching } from "./live-feed";
export { summarizeLiveSession, type LiveSessionSummary } from "./session-summary";

const liveFeed = loadOnUse(async () => {
  const [{ createLiveFeed }, { database }] = await Promise.all([import("./live-feed"), import("./database")]);
  return createLiveFeed(database, Date.now, connection);
});

const loadFailed = (error: unknown) => console.error("Loading the live feed failed:", error);

export const watchLiveSession: LiveFeed["watchLiveSession"] = (courseId, deliver, onStatus) =>
  startWhenLoaded(liveFeed(), (feed) => feed.watchLiveSession(courseId, deliver, onStatus), loadFailed);

export const watchBroadcast: LiveFeed["watchBroadcast"] = (courseId, lessonId, deliver, onStatus) =>
  startWhenLoaded(liveFeed(), (feed) => feed.watchBroadcast(courseId, lessonId, deliver, onStatus), loadFailed);

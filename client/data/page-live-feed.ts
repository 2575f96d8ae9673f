// The live feed on the page's database handle: what the views import.
import { database } from "./database";
import { createLiveFeed } from "./live-feed";

export type { LiveFeed, StopWatching } from "./live-feed";
export { SESSION_STALE_MS, summarizeLiveSession, type LiveSessionSummary } from "./session-summary";

export const { watchLiveSession, watchBroadcast } = createLiveFeed(database);

// Faults of the cloud that journeys produce on demand, through the local cloud's test controls
// (devcloud/test-controls.ts).

import { LOCAL_CLOUD_URLS } from "../devcloud/config.ts";
import { COURSE_ACCESS_CONTROL_PATH, CUTS_END_PATH, LISTENERS_PATH, NETWORK_CUT_PATH, SILENT_CUT_PATH } from "../devcloud/test-controls.ts";

async function control(path: string, query: Record<string, string> = {}, method = "POST"): Promise<unknown> {
  const url = `${LOCAL_CLOUD_URLS.site}${path}?${new URLSearchParams(query)}`;
  const response = await fetch(url, { method });
  if (!response.ok) throw new Error(`${path} answered HTTP ${response.status}: ${await response.text()}`);
  return response.json();
}

/**
 * Drops every student's connection to the local cloud and refuses them for `ms`. Answers when
 * the cut ends (ms since the epoch).
 */
export async function cutNetwork(ms: number): Promise<number> {
  const { until } = (await control(NETWORK_CUT_PATH, { ms: String(ms) })) as { until: number };
  return until;
}

/**
 * Keeps every student's connection open but answers and sends nothing for `ms` (new connections
 * too wait unanswered), as a network whose packets stop flowing without a word. Answers when it ends.
 */
export async function cutSilently(ms: number): Promise<number> {
  const { until } = (await control(SILENT_CUT_PATH, { ms: String(ms) })) as { until: number };
  return until;
}

/** Ends any cut now. */
export async function endCuts(): Promise<void> {
  await control(CUTS_END_PATH);
}

/** Waits until a cut that ends at `until` is over. */
export async function cutOver(until: number): Promise<void> {
  await new Promise((r) => setTimeout(r, Math.max(until - Date.now(), 0)));
}

/** How many listens the students' open Realtime Database connections hold now. */
export async function openListeners(): Promise<number> {
  const { listeners } = (await control(LISTENERS_PATH, {}, "GET")) as { listeners: number };
  return listeners;
}

/** Takes `courseId` out of the student's roster entry (open false) or puts it back (open true). */
export async function setCourseAccess(email: string, courseId: string, open: boolean): Promise<void> {
  await control(COURSE_ACCESS_CONTROL_PATH, { email, course: courseId, open: String(open) });
}

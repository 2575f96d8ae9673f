// Faults of the cloud that journeys produce on demand, through the local cloud's test controls
// (devcloud/test-controls.ts).

import { LOCAL_CLOUD_URLS } from "../devcloud/config.ts";
import { COURSE_ACCESS_CONTROL_PATH, NETWORK_CUT_PATH } from "../devcloud/test-controls.ts";

async function control(path: string, query: Record<string, string>): Promise<unknown> {
  const url = `${LOCAL_CLOUD_URLS.site}${path}?${new URLSearchParams(query)}`;
  const response = await fetch(url, { method: "POST" });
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

/** Waits until a cut that ends at `until` is over. */
export async function cutOver(until: number): Promise<void> {
  await new Promise((r) => setTimeout(r, Math.max(until - Date.now(), 0)));
}

/** Takes `courseId` out of the student's roster entry (open false) or puts it back (open true). */
export async function setCourseAccess(email: string, courseId: string, open: boolean): Promise<void> {
  await control(COURSE_ACCESS_CONTROL_PATH, { email, course: courseId, open: String(open) });
}

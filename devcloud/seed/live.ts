// The live-class nodes of the demo data set (Realtime Database `sessions` and `broadcasts`).
// Start times are relative to the moment of loading so the live class is never stale.

import { HYBRID_COURSE_ID, LIVE_COURSE_ID } from "./catalogue.ts";

const MINUTE_MS = 60_000;

export function liveNodes(nowMs: number): { sessions: Record<string, unknown>; broadcasts: Record<string, unknown> } {
  return {
    sessions: {
      // Class in progress: lesson 0, step 1 of the live course.
      [LIVE_COURSE_ID]: {
        live: true,
        cursor: `${LIVE_COURSE_ID}.0.1.0`,
        activeLessonId: "py-variables",
        activeStepId: "first-variable",
        stream_id: "M7lc1UVf-VE",
        started_at: nowMs - 20 * MINUTE_MS,
      },
      // Left "live" after last week's class: older than 720 minutes, so it reads as not live.
      [HYBRID_COURSE_ID]: {
        live: true,
        cursor: `${HYBRID_COURSE_ID}.1.0.0`,
        activeLessonId: "git-branches",
        activeStepId: "branch",
        stream_id: "M7lc1UVf-VE",
        started_at: nowMs - 13 * 60 * MINUTE_MS,
      },
    },
    broadcasts: {
      [LIVE_COURSE_ID]: {
        "py-variables": {
          current: {
            action: "code_snippet",
            language: "python",
            code: 'greeting = "Hello, class"\nprint(greeting)\n',
            cursor: `${LIVE_COURSE_ID}.0.1.0`,
          },
        },
      },
    },
  };
}

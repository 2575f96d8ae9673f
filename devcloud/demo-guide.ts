// What scripts/run.sh prints once the demo is up: who can sign in and what each address sees,
// where the sign-in e-mails arrive, and how to drive the live class. Taken from the seed itself,
// so it stays true when the demo data changes.
//
//   node --import tsx devcloud/demo-guide.ts

import { resolve } from "node:path";
import { pathToFileURL } from "node:url";
import { LOCAL_CLOUD_URLS } from "./config.ts";
import { catalogueDataSet, LIVE_COURSE_ID } from "./seed/catalogue.ts";
import { DEMO_ROSTER, type RosterEntry } from "./seed/roster.ts";

interface CourseSummary {
  id: string;
  title: string;
  mode: string;
  published: boolean;
}

function courses(): CourseSummary[] {
  return Object.entries(catalogueDataSet().documents)
    .filter(([path]) => path.split("/").length === 2)
    .map(([path, fields]) => ({
      id: path.split("/")[1],
      title: String(fields.title ?? path),
      mode: String(fields.mode ?? "live"),
      published: fields.status === "published",
    }));
}

const MODE_NOTE: Record<string, string> = { self_paced: " (self-paced)", hybrid: " (live and self-paced)" };

/** What the lobby lists for a roster entry. */
export function accessSummary(entry: RosterEntry, catalogue: readonly CourseSummary[] = courses()): string {
  const open = catalogue.filter((c) => c.published && (entry.fullAccess || entry.courseIds?.includes(c.id)));
  if (entry.fullAccess) return `every published course (${open.length})`;
  if (open.length === 0) return "enrolled, but in no course yet";
  return open.map((c) => `${c.title}${MODE_NOTE[c.mode] ?? ""}`).join(", ");
}

export function demoGuide(): string {
  const width = Math.max(...DEMO_ROSTER.map((e) => e.email.length), "stranger@example.com".length);
  const live = courses().find((c) => c.id === LIVE_COURSE_ID);
  return [
    "",
    "QLM Student demo",
    "",
    "Sign in with one of these addresses. The sign-in e-mail arrives in the local mailbox:",
    `  ${LOCAL_CLOUD_URLS.mailbox}   (open it in a browser and click "Sign in")`,
    "",
    ...DEMO_ROSTER.map((e) => `  ${e.email.padEnd(width)}  ${accessSummary(e)}`),
    `  ${"stranger@example.com".padEnd(width)}  (or any other address) not enrolled: turned away after signing in`,
    "",
    `The live class of "${live?.title ?? LIVE_COURSE_ID}" is running. Drive it from another terminal, in this folder:`,
    "  npm run instructor -- --script      a short class that runs by itself (lessons, code, videos, layouts)",
    "  npm run instructor -- --help        every command: go live or stop, move, push code, show a video, …",
    "",
  ].join("\n");
}

if (process.argv[1] && import.meta.url === pathToFileURL(resolve(process.argv[1])).href) {
  console.log(demoGuide());
}

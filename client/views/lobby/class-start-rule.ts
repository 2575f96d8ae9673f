// When a class going live is worth a desktop notification, and how the student's choice about
// such notifications is stored. Kept free of the DOM so both can be checked as tables.

/** What is known when a course's session watcher reports. */
export interface ClassStartReport {
  /** The course's `live` at the watcher's previous report; undefined for its first report. */
  previous: boolean | undefined;
  /** The course's `live` now. */
  live: boolean;
  /** The program's window is the active one and not minimised: the lobby's badge already says it. */
  windowActive: boolean;
  /** The student has not turned class-start notifications off. */
  enabled: boolean;
}

/**
 * Only a change from not live to live that the watcher saw happen: a watcher's first report is
 * the state when the lobby was drawn (a class already running is no news), and a repeated live
 * report is the same going-live.
 */
export function announcesClassStart(report: ClassStartReport): boolean {
  return report.enabled && !report.windowActive && report.previous === false && report.live;
}

export const CLASS_NOTICES_STORAGE_KEY = "qlm_class_notifications";

/** On unless the student turned them off ("off"); anything else, absent included, is on. */
export function classNoticesFromStored(value: string | null | undefined): boolean {
  return value !== "off";
}

export function classNoticesStored(enabled: boolean): string {
  return enabled ? "on" : "off";
}

/** The text of the notification's body; its title is the course's title. */
export const CLASS_START_BODY = "Class has started — Join";

/** One notification per course: a later going-live of the same course replaces it. */
export const classStartTag = (courseId: string): string => `class-start:${courseId}`;

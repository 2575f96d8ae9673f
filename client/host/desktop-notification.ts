// Desktop notifications through the web engine: the host grants the permission to the program's
// own origin and hands each notification to the desktop's notification service. Outside the
// program (unit tests, another browser) there may be no permission; nothing is shown then.

export interface DesktopNotice {
  /** A notice with the tag of an earlier one replaces it instead of adding another. */
  tag: string;
  title: string;
  body: string;
  /** Runs when the student activates the notice; the host has raised the window by then. */
  onActivate(): void;
}

/** Whether the student is looking at the window now: it has the focus and is not minimised. */
export function windowIsActive(): boolean {
  return document.visibilityState === "visible" && document.hasFocus();
}

// Kept until activated or replaced, so that activation still finds its handler. The host puts a
// notice with a known tag in the place of the earlier one on the desktop.
const shown = new Map<string, Notification>();

export function showDesktopNotice(notice: DesktopNotice): void {
  if (typeof Notification === "undefined" || Notification.permission !== "granted") return;
  const notification = new Notification(notice.title, { body: notice.body, tag: notice.tag });
  shown.set(notice.tag, notification);
  notification.onclick = () => {
    if (shown.get(notice.tag) === notification) shown.delete(notice.tag);
    window.focus();
    notice.onActivate();
  };
  notification.onclose = () => {
    if (shown.get(notice.tag) === notification) shown.delete(notice.tag);
  };
}

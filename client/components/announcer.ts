// One polite live region for the whole page, visually hidden, through which views tell a screen
// reader about changes the student did not cause or cannot see from where the focus is. The
// region exists from start-up: screen readers ignore live regions that appear together with
// their first text.

const CLEAR_MS = 50;

let region: HTMLElement | null = null;
let pending: ReturnType<typeof setTimeout> | undefined;

/** Puts the live region into the page, once. */
export function mountAnnouncer(doc: Document = document): HTMLElement {
  if (region?.isConnected && region.ownerDocument === doc) return region;
  region = doc.createElement("div");
  region.setAttribute("role", "status");
  region.setAttribute("aria-live", "polite");
  region.setAttribute("aria-atomic", "true");
  region.dataset.announcer = "";
  Object.assign(region.style, {
    position: "absolute",
    width: "1px",
    height: "1px",
    margin: "-1px",
    padding: "0",
    overflow: "hidden",
    clip: "rect(0 0 0 0)",
    "white-space": "nowrap",
    border: "0",
  });
  doc.body.append(region);
  return region;
}

/**
 * Announces `text` politely. The region is emptied first and filled a moment later, so the same
 * text said twice ("Copied" after another copy) is read twice; a later text replaces one not yet
 * read out.
 */
export function announce(text: string): void {
  const target = mountAnnouncer();
  if (pending !== undefined) clearTimeout(pending);
  target.textContent = "";
  pending = setTimeout(() => {
    pending = undefined;
    target.textContent = text;
  }, CLEAR_MS);
}

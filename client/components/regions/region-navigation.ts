// The keys that move the focus between the view's regions, wherever the focus is. The terminal
// hands these keys on instead of sending them to the shell (terminal/key-map.ts).
import { onCleanup } from "solid-js";
import { terminalKeyAction } from "../terminal/key-map";
import { nextRegionIndex, regionRank } from "./region-order";

const TABBABLE = "button, input, textarea, select, a[href], iframe, [tabindex]";

// On screen and open to the keyboard: not inside a part the view has put out of use (the terminal
// while the chat lies over it).
function shown(element: Element): boolean {
  return element.getClientRects().length > 0 && element.closest("[inert]") === null;
}

/** The view's regions now on screen, in visiting order (ties in the page's order). */
export function visibleRegions(root: ParentNode = document): HTMLElement[] {
  return [...root.querySelectorAll<HTMLElement>("[data-region]")]
    .filter(shown)
    .map((element, index) => ({ element, index, rank: regionRank(element.dataset.region) }))
    .sort((a, b) => a.rank - b.rank || a.index - b.index)
    .map(({ element }) => element);
}

// Where the focus lands in a region: its marked entry (the terminal's input), else its first
// control, else the region itself.
function entryOf(region: HTMLElement): HTMLElement {
  const marked = region.querySelector<HTMLElement>("[data-region-entry]");
  if (marked) return marked;
  const first = [...region.querySelectorAll<HTMLElement>(TABBABLE)].find(
    (el) => el.tabIndex >= 0 && !(el as HTMLButtonElement).disabled && shown(el),
  );
  if (first) return first;
  if (!region.hasAttribute("tabindex")) region.tabIndex = -1;
  return region;
}

/** Moves the focus to the next (1) or previous (-1) region; false when the view has none. */
export function moveToRegion(direction: 1 | -1): boolean {
  const regions = visibleRegions();
  const active = document.activeElement;
  const current = regions.findIndex((region) => active !== null && region.contains(active));
  const index = nextRegionIndex(regions.length, current, direction);
  if (index < 0) return false;
  entryOf(regions[index]).focus();
  return true;
}

/** Handles F6 / Shift+F6 and Ctrl+Tab / Ctrl+Shift+Tab in the whole page while the calling view is open. */
export function useRegionNavigation(): void {
  const onKeyDown = (event: KeyboardEvent) => {
    if (event.defaultPrevented) return;
    const action = terminalKeyAction(event);
    if (action !== "next-region" && action !== "previous-region") return;
    if (moveToRegion(action === "next-region" ? 1 : -1)) event.preventDefault();
  };
  document.addEventListener("keydown", onKeyDown);
  onCleanup(() => document.removeEventListener("keydown", onKeyDown));
}

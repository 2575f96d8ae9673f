// Moving the focus between the regions of a course view with F6 / Shift+F6 (and Ctrl+Tab /
// Ctrl+Shift+Tab), the desktop's convention for moving between panes. The terminal keeps Tab and
// Shift+Tab for the shell, so these keys are how the keyboard leaves it.

/** The regions in the order F6 visits them; a view marks each with `data-region`. */
export const REGION_ORDER = ["header", "lesson", "terminal", "chat"] as const;
export type RegionName = (typeof REGION_ORDER)[number];

/** Where regions with these names go in the visiting order; unknown names come last. */
export function regionRank(name: string | null | undefined): number {
  const rank = REGION_ORDER.indexOf(name as RegionName);
  return rank === -1 ? REGION_ORDER.length : rank;
}

/**
 * The index of the region to move to among `count` regions, from the one holding the focus
 * (`current`, -1 when none does), going forwards (1) or backwards (-1), wrapping round.
 */
export function nextRegionIndex(count: number, current: number, direction: 1 | -1): number {
  if (count <= 0) return -1;
  if (current < 0 || current >= count) return direction === 1 ? 0 : count - 1;
  return (current + direction + count) % count;
}

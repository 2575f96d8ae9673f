// Whether the page is being left (a reload, a navigation to another document). The engine cancels
// the page's loads as it leaves, so a load that fails then says nothing about the student or the
// cloud: the next page starts its own.

/** Follows `target`'s leaving events; the answer turns true at the first sign of leaving and back
 *  to false if the page is shown again from the back/forward cache. */
export function followPageLeaving(target: Pick<EventTarget, "addEventListener">): () => boolean {
  let leaving = false;
  // "beforeunload" comes before the engine cancels the page's loads, "pagehide" when it does not fire.
  target.addEventListener("beforeunload", () => (leaving = true));
  target.addEventListener("pagehide", () => (leaving = true));
  target.addEventListener("pageshow", () => (leaving = false));
  return () => leaving;
}

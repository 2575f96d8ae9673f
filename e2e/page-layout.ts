// Whether the page shows every text whole, as the web engine laid it out: each visible word lies
// inside the boxes that clip it (a box that scrolls in that direction may hide it, since the
// student can scroll there), nothing else is drawn over any corner of it, no box has been scrolled
// sideways that the student could not scroll, and the texts of a panel's header stay on one line
// inside the header. Each fault names the text and what clips, covers or wraps it.

import type { WebDriver } from "selenium-webdriver";

export interface LayoutReport {
  faults: LayoutFault[];
  /** How many texts were looked at (to show that the check saw the page). */
  texts: number;
}

export interface LayoutFault {
  kind: "clipped" | "covered" | "scrolled" | "wrapped";
  /** The text concerned (or, for "scrolled", the box). */
  text: string;
  /** What clips or covers it, or how it is scrolled or wrapped. */
  detail: string;
}

/** Panel headers whose texts and controls stay on one line within the header. */
export const PANEL_HEADERS = "header, .chat-head, .terminal-title, .replay-controls";

// Runs in the page. Words, not text nodes, are hit-tested: the terminal pads its rows with
// spaces, and what floats over blank space covers nothing.
const CHECK_LAYOUT = `
  const headers = arguments[0];
  const faults = [];
  let texts = 0;
  const seenFaults = new Set();
  // One fault for each text and what clips or covers it, however many of its words and corners meet it.
  const fault = (kind, text, detail, by = "") => {
    const key = kind + "|" + text + "|" + (by || detail);
    if (seenFaults.has(key)) return;
    seenFaults.add(key);
    faults.push({ kind, text, detail });
  };
  const short = (text) => { const t = text.replace(/\\s+/g, " ").trim(); return t.length > 50 ? t.slice(0, 49) + "…" : t; };
  const describe = (el) => {
    if (el === document.documentElement) return "the window";
    if (el instanceof SVGElement && el.parentElement) {
      const owner = el.closest("svg").parentElement;
      return "an icon in " + describe(owner);
    }
    const name = el.getAttribute("aria-label") || el.getAttribute("title") || "";
    const role = el.getAttribute("role");
    const classes = typeof el.className === "string" ? el.className.trim().split(/\\s+/).filter(Boolean).slice(0, 4).join(".") : "";
    const text = short(el.textContent || "");
    return "<" + el.localName + (role ? " role=" + role : "") + (name ? ' "' + name + '"' : "") + ">" + (classes ? " ." + classes : "") + (text && !name ? ' "' + text.slice(0, 30) + '"' : "");
  };
  const scrolls = (value) => value === "auto" || value === "scroll";
  const clips = (value) => value !== "visible";
  // What scrolls sideways by design: a code block, and a row of items (the step buttons). A list
  // that scrolls down but hides text at its side has been pushed sideways or is too narrow.
  const sidewaysScroller = (el, s) =>
    scrolls(s.overflowX) &&
    (el.localName === "pre" || s.overflowY === "hidden" || s.overflowY === "clip" ||
      (s.display.endsWith("flex") && s.flexDirection.startsWith("row")));
  const visuallyHidden = (el) => {
    for (let at = el; at; at = at.parentElement) {
      const s = getComputedStyle(at);
      if (clips(s.overflowX) && at.clientWidth <= 1 && at.clientHeight <= 1) return true;
    }
    return false;
  };
  const opacityOf = (el) => {
    let opacity = 1;
    for (let at = el; at; at = at.parentElement) opacity *= Number(getComputedStyle(at).opacity);
    return opacity;
  };
  const REPLACED = new Set(["img", "svg", "video", "iframe", "canvas", "input", "textarea", "select"]);
  const ownTextAt = (el, x, y) => {
    for (const child of el.childNodes) {
      if (child.nodeType !== Node.TEXT_NODE || !child.textContent.trim()) continue;
      const range = document.createRange();
      range.selectNodeContents(child);
      for (const r of range.getClientRects()) if (x >= r.left && x <= r.right && y >= r.top && y <= r.bottom) return true;
    }
    return false;
  };
  // Whether el draws anything at (x, y) that would hide what lies under it.
  const paintsAt = (el, x, y) => {
    if (opacityOf(el) < 0.05) return false;
    const s = getComputedStyle(el);
    if (REPLACED.has(el.localName)) return true;
    if (s.backgroundImage !== "none") return true;
    const bg = s.backgroundColor.match(/[\\d.]+/g);
    if (bg && (bg.length < 4 || Number(bg[3]) > 0)) return true;
    return ownTextAt(el, x, y);
  };

  // The page's pointer rules must not hide a layer from the hit test: a note the pointer passes
  // through still covers what lies under it.
  const probe = document.createElement("style");
  probe.textContent = "*, *::before, *::after { pointer-events: auto !important; }";
  document.head.append(probe);
  try {
    const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
      const element = node.parentElement;
      if (!element || !node.textContent.trim() || element.closest("script, style, noscript, title")) continue;
      const style = getComputedStyle(element);
      if (style.visibility !== "visible" || opacityOf(element) < 0.05 || visuallyHidden(element)) continue;
      const text = short(node.textContent);
      const words = [];
      for (const match of node.textContent.matchAll(/\\S+/g)) {
        const range = document.createRange();
        range.setStart(node, match.index);
        range.setEnd(node, match.index + match[0].length);
        for (const r of range.getClientRects()) if (r.width > 0 && r.height > 0) words.push(r);
      }
      if (words.length === 0) continue;
      texts++;

      // Clipped: by each box between the text and the window that does not let it overflow. A
      // word that a scrolling box, an ellipsis or a line clamp hides is hidden by design and not
      // hit-tested.
      const clippers = [];
      for (let at = element; at; at = at.parentElement) {
        const s = getComputedStyle(at);
        if (!clips(s.overflowX) && !clips(s.overflowY)) continue;
        const b = at === document.documentElement ? { left: 0, top: 0, width: innerWidth, height: innerHeight } : at.getBoundingClientRect();
        const left = b.left + (at === document.documentElement ? 0 : at.clientLeft);
        const top = b.top + (at === document.documentElement ? 0 : at.clientTop);
        const width = at === document.documentElement ? innerWidth : at.clientWidth;
        const height = at === document.documentElement ? innerHeight : at.clientHeight;
        clippers.push({ at, s, box: { left, top, right: left + width, bottom: top + height } });
      }
      const shown = [];
      for (const r of words) {
        let hidden = false;
        for (const { at, s, box } of clippers) {
          const sideways = r.left < box.left - 1 || r.right > box.right + 1;
          const upright = r.top < box.top - 1 || r.bottom > box.bottom + 1;
          if (sideways && clips(s.overflowX)) {
            if (sidewaysScroller(at, s) || (at === element && s.textOverflow === "ellipsis")) hidden = true;
            else {
              const by = r.right > box.right + 1 ? "right by " + Math.round(r.right - box.right) : "left by " + Math.round(box.left - r.left);
              fault("clipped", text, "cut at the " + by + " px by " + describe(at) + " (overflow-x " + s.overflowX + ")", describe(at));
              hidden = true;
            }
          }
          if (upright && clips(s.overflowY)) {
            if (scrolls(s.overflowY) || (s.webkitLineClamp && s.webkitLineClamp !== "none")) hidden = true;
            else {
              fault("clipped", text, "cut " + (r.bottom > box.bottom + 1 ? "at the bottom" : "at the top") + " by " + describe(at) + " (overflow-y " + s.overflowY + ")", describe(at));
              hidden = true;
            }
          }
          if (hidden) break;
        }
        if (!hidden) shown.push(r);
      }

      // Covered: the corners of each word, a little inside, hit the text's own box first, or
      // only boxes that draw nothing there.
      for (const r of shown) {
        const dx = Math.min(2, r.width / 4), dy = Math.min(3, r.height / 4);
        const corners = [[r.left + dx, r.top + dy], [r.right - dx, r.top + dy], [r.left + dx, r.bottom - dy], [r.right - dx, r.bottom - dy]];
        for (const [x, y] of corners) {
          if (x < 0 || y < 0 || x >= innerWidth || y >= innerHeight) continue;
          for (const hit of document.elementsFromPoint(x, y)) {
            if (hit === element || hit.contains(element)) break;
            if (paintsAt(hit, x, y)) {
              fault("covered", text, "under " + describe(hit) + " at (" + Math.round(x) + ", " + Math.round(y) + ")", describe(hit));
              break;
            }
          }
        }
      }
    }

    // Scrolled without the student: sideways anywhere but a sideways strip, or at all where the
    // student has no way to scroll.
    for (const el of document.querySelectorAll("*")) {
      if (el.scrollLeft === 0 && el.scrollTop === 0) continue;
      const s = getComputedStyle(el);
      if (el.scrollLeft !== 0 && !sidewaysScroller(el, s)) fault("scrolled", describe(el), "scrolled sideways by " + el.scrollLeft + " px");
      if (el.scrollTop !== 0 && !scrolls(s.overflowY)) fault("scrolled", describe(el), "scrolled down by " + el.scrollTop + " px, with no way for the student to scroll it back");
    }

    // Panel headers: every text on one line, every part inside the header.
    for (const header of document.querySelectorAll(headers)) {
      const box = header.getBoundingClientRect();
      if (box.width === 0 || getComputedStyle(header).visibility !== "visible") continue;
      const inner = document.createTreeWalker(header, NodeFilter.SHOW_TEXT);
      for (let node = inner.nextNode(); node; node = inner.nextNode()) {
        if (!node.textContent.trim() || !node.parentElement || getComputedStyle(node.parentElement).visibility !== "visible") continue;
        const range = document.createRange();
        range.selectNodeContents(node);
        const lines = new Set([...range.getClientRects()].filter((r) => r.width > 0).map((r) => Math.round(r.top)));
        if (lines.size > 1) fault("wrapped", short(node.textContent), "wraps onto " + lines.size + " lines in the header " + describe(header));
      }
      const outside = [];
      for (const part of header.querySelectorAll("*")) {
        if (part instanceof SVGElement && part.localName !== "svg") continue;
        if (outside.some((parent) => parent.contains(part))) continue;
        const r = part.getBoundingClientRect();
        if (r.width === 0 || r.height === 0) continue;
        if (r.right > box.right + 1 || r.left < box.left - 1) {
          outside.push(part);
          fault("wrapped", describe(part), "sticks out of the header " + describe(header) + " by " + Math.round(Math.max(r.right - box.right, box.left - r.left)) + " px");
        }
      }
    }
  } finally {
    probe.remove();
  }
  return { faults, texts };
`;

/** Every fault of the page as it is now (none when everything is whole), and how many texts it saw. */
export async function checkLayout(driver: WebDriver, headers = PANEL_HEADERS): Promise<LayoutReport> {
  return driver.executeScript<LayoutReport>(CHECK_LAYOUT, headers);
}

export function describeLayoutFaults(faults: readonly LayoutFault[]): string {
  return faults.map((f) => `  ${f.kind}: "${f.text}" ${f.detail}`).join("\n");
}

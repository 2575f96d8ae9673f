// The contrast of every visible text in the page against what is drawn behind it, as the web
// engine computed the styles. The page reports each text's colour, size and weight and the
// backgrounds of the element and its ancestors (a gradient as its colour stops); the ratio is
// worked out here with the client's own contrast arithmetic. The terminal widget's cells are left
// out: their colours are whatever the shell's programs print. Disabled controls are exempt.

import type { WebDriver } from "selenium-webdriver";
import { contrastRatio, flatten, parseColor, requiredRatio, type Rgba } from "../client/styles/contrast.ts";

interface PageText {
  text: string;
  color: string;
  fontSize: number;
  fontWeight: number;
  /** Opacity of the element and its ancestors multiplied. */
  opacity: number;
  /** Backgrounds from the element outwards; each is one colour or a gradient's stops. */
  backgrounds: string[][];
}

export interface ContrastFailure {
  text: string;
  color: string;
  background: string;
  ratio: number;
  required: number;
}

const COLLECT_TEXTS = `
  const colours = (image) => image.match(/rgba?\\([^)]*\\)/g) ?? [];
  const texts = [];
  const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
  const seen = new Set();
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    const element = node.parentElement;
    if (!element || seen.has(element) || !node.textContent.trim()) continue;
    seen.add(element);
    if (element.closest(".xterm, script, style, [data-announcer]")) continue;
    if (element.closest("button:disabled, [aria-disabled='true'], input:disabled")) continue;
    const range = document.createRange();
    range.selectNodeContents(node);
    const box = range.getBoundingClientRect();
    if (box.width === 0 || box.height === 0) continue;
    if (box.bottom <= 0 || box.right <= 0 || box.top >= innerHeight || box.left >= innerWidth) continue;
    const style = getComputedStyle(element);
    if (style.visibility !== "visible") continue;
    // Covered by something else (a layer drawn over it) is not seen; elements the pointer passes
    // through (the notice toast) cannot be hit, so they are taken as seen.
    const top = document.elementFromPoint(box.left + box.width / 2, box.top + box.height / 2);
    if (style.pointerEvents !== "none" && top && top !== element && !element.contains(top) && !top.contains(element)) continue;
    let opacity = 1;
    const backgrounds = [];
    for (let at = element; at; at = at.parentElement) {
      const s = getComputedStyle(at);
      opacity *= Number(s.opacity);
      const image = colours(s.backgroundImage);
      if (image.length > 0) backgrounds.push(image);
      if (s.backgroundColor && s.backgroundColor !== "rgba(0, 0, 0, 0)") backgrounds.push([s.backgroundColor]);
    }
    if (opacity === 0) continue;
    backgrounds.push([getComputedStyle(document.documentElement).backgroundColor]);
    texts.push({
      text: node.textContent.trim().slice(0, 60),
      color: style.color,
      fontSize: parseFloat(style.fontSize),
      fontWeight: Number(style.fontWeight),
      opacity,
      backgrounds,
    });
  }
  return texts;
`;

/** Every choice of one stop per gradient, as opaque colours (the first opaque layer ends the stack). */
function backdrops(backgrounds: string[][]): Rgba[] {
  const outermostOpaque = backgrounds.findIndex((layer) => layer.every((c) => parseColor(c).a === 1));
  const stack = (outermostOpaque < 0 ? backgrounds : backgrounds.slice(0, outermostOpaque + 1)).slice().reverse();
  let choices: Rgba[][] = [[]];
  for (const layer of stack) {
    choices = choices.flatMap((below) => layer.map((colour) => [...below, parseColor(colour)]));
  }
  return choices.map((layers) => flatten(layers[0].a === 1 ? layers : [parseColor("#000"), ...layers]));
}

/** The texts of the current page below their contrast threshold, the worst first. */
export async function contrastFailures(driver: WebDriver): Promise<ContrastFailure[]> {
  const texts = await driver.executeScript<PageText[]>(COLLECT_TEXTS);
  const failures: ContrastFailure[] = [];
  for (const text of texts) {
    const colour = parseColor(text.color);
    const drawn = { ...colour, a: colour.a * text.opacity };
    const required = requiredRatio(text.fontSize, text.fontWeight);
    for (const backdrop of backdrops(text.backgrounds)) {
      const ratio = contrastRatio(drawn, backdrop);
      if (ratio < required) {
        const hex = (c: Rgba) => `rgb(${Math.round(c.r)}, ${Math.round(c.g)}, ${Math.round(c.b)})`;
        failures.push({ text: text.text, color: text.color, background: hex(backdrop), ratio: Math.round(ratio * 100) / 100, required });
        break;
      }
    }
  }
  return failures.sort((a, b) => a.ratio - b.ratio);
}

/** How many texts the page shows that the check looked at (to prove it looked at something). */
export async function countedTexts(driver: WebDriver): Promise<number> {
  return (await driver.executeScript<PageText[]>(COLLECT_TEXTS)).length;
}

export function describeFailures(failures: ContrastFailure[]): string {
  return failures.map((f) => `"${f.text}" ${f.color} on ${f.background}: ${f.ratio} < ${f.required}`).join("\n");
}

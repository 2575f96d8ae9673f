// Every text colour of the stylesheet against every background and tint the views draw it on, in
// both palettes, read from global.css itself so that a later change of a token cannot quietly fall
// below WCAG AA (4.5:1; the pills and badges are small text too).

import { readFileSync } from "node:fs";
import { join } from "node:path";
import { describe, expect, it } from "vitest";
import { contrastRatio, flatten, parseColor, requiredRatio, type Rgba } from "./contrast";

const css = readFileSync(join(import.meta.dirname, "global.css"), "utf8");

type Theme = "dark" | "light";

/** The custom properties set in the block that starts with `selector {`. */
function declarations(selector: string): Record<string, string> {
  const start = css.indexOf(`${selector} {`);
  if (start < 0) throw new Error(`No ${selector} block in global.css`);
  const body = css.slice(start, css.indexOf("}", start));
  return Object.fromEntries([...body.matchAll(/(--color-[\w-]+):\s*([^;]+);/g)].map((m) => [m[1], m[2].trim()]));
}

const palettes: Record<Theme, Record<string, string>> = {
  dark: declarations(":root"),
  light: { ...declarations(":root"), ...declarations('[data-theme="light"]') },
};

/** The colour of `.token.<kind>` in the theme (the light rule overrides the default one). */
function syntaxColour(theme: Theme, kind: string): string {
  const rule = (prefix: string) => new RegExp(`${prefix}\\.token\\.${kind} \\{\\s*color: (#[0-9a-f]+);`).exec(css)?.[1];
  const colour = (theme === "light" && rule('\\[data-theme="light"\\] ')) || rule("\\n  ");
  if (!colour) throw new Error(`No colour for .token.${kind}`);
  return colour;
}

/** A token name (`--color-…`) or a literal colour. */
function colour(theme: Theme, value: string): Rgba {
  return parseColor(value.startsWith("--") ? palettes[theme][value] : value);
}

// The step card's fill at its darkest end (a gradient; its lighter end is the surface).
const STEP_CARD: Record<Theme, string> = { dark: "rgba(15,23,42,0.92)", light: "rgba(15,23,42,0.04)" };
// Inline code's fill in Markdown.
const INLINE_CODE: Record<Theme, string> = { dark: "#ffffff12", light: "#0000000f" };

// Backgrounds as layers from the back: a solid token first, then the tint tokens the views lay over it;
// a function gives a theme's own layers.
const BACKGROUNDS: Record<string, string[] | ((theme: Theme) => string[])> = {
  page: ["--color-bg"],
  surface: ["--color-surface"],
  elevated: ["--color-elevated"],
  "teal-dim on surface": ["--color-surface", "--color-teal-dim"],
  "teal pill on surface": ["--color-surface", "--color-teal-a12"],
  "teal step number on teal-dim": ["--color-surface", "--color-teal-dim", "--color-teal-a16"],
  "purple pill on surface": ["--color-surface", "--color-purple-a08"],
  "orange badge on surface": ["--color-surface", "--color-orange-a08"],
  "gold badge on surface": ["--color-surface", "--color-gold-a08"],
  "red line on surface": ["--color-surface", "--color-red-a08"],
  "chip on elevated": ["--color-elevated", "--color-white-a04"],
  "copy button on surface": ["--color-surface", "--color-white-a06"],
  "step card": (theme) => ["--color-surface", STEP_CARD[theme]],
  "inline code in the step card": (theme) => ["--color-surface", STEP_CARD[theme], INLINE_CODE[theme]],
  "orange badge in the step card": (theme) => ["--color-surface", STEP_CARD[theme], "--color-orange-a08"],
  "gold badge in the step card": (theme) => ["--color-surface", STEP_CARD[theme], "--color-gold-a08"],
  "teal button in the step card": (theme) => ["--color-surface", STEP_CARD[theme], "--color-teal-a12"],
  // The terminal's own controls and the stream's black stay the same under both palettes.
  "terminal find bar and menu": ["--color-term-surface"],
  "terminal hint over the terminal": ["--color-term-bg", "--color-term-veil"],
  "stream without a picture": ["--color-media-bg"],
};

// Which text colours are drawn on which backgrounds.
const USES: Array<{ text: string; on: string[] }> = [
  { text: "--color-fg", on: ["page", "surface", "elevated", "teal-dim on surface", "purple pill on surface", "step card"] },
  { text: "--color-fg-secondary", on: ["page", "surface", "elevated", "step card"] },
  {
    text: "--color-fg-muted",
    on: ["page", "surface", "elevated", "teal-dim on surface", "chip on elevated", "copy button on surface", "teal pill on surface"],
  },
  {
    text: "--color-teal",
    on: [
      "page",
      "surface",
      "elevated",
      "teal-dim on surface",
      "teal pill on surface",
      "teal step number on teal-dim",
      "inline code in the step card",
      "teal button in the step card",
    ],
  },
  { text: "--color-purple", on: ["surface", "purple pill on surface"] },
  { text: "--color-orange", on: ["surface", "orange badge on surface", "orange badge in the step card"] },
  { text: "--color-gold", on: ["surface", "gold badge on surface", "gold badge in the step card"] },
  { text: "--color-red", on: ["page", "surface", "red line on surface"] },
  { text: "--color-term-fg", on: ["terminal find bar and menu", "terminal hint over the terminal"] },
  { text: "--color-term-muted", on: ["terminal find bar and menu"] },
  { text: "--color-media-muted", on: ["stream without a picture"] },
  // The near-black of text and icons on filled teal buttons and the student's chat bubbles.
  { text: "--color-on-teal", on: ["teal solid"] },
  { text: "--color-on-teal-deep", on: ["teal solid"] },
];
const SOLID_TEAL = ["--color-teal-solid"];

const rows = (["dark", "light"] as const).flatMap((theme) =>
  USES.flatMap(({ text, on }) => on.map((background) => ({ theme, text, background }))),
);

function layers(theme: Theme, background: string): Rgba {
  const entry = background === "teal solid" ? SOLID_TEAL : BACKGROUNDS[background];
  if (!entry) throw new Error(`Unknown background ${background}`);
  const stack = typeof entry === "function" ? entry(theme) : entry;
  return flatten(stack.map((layer) => colour(theme, layer)));
}

describe("text colours against their backgrounds", () => {
  it.each(rows)("$theme: $text on $background reaches 4.5:1", ({ theme, text, background }) => {
    expect(contrastRatio(colour(theme, text), layers(theme, background))).toBeGreaterThanOrEqual(4.5);
  });

  // Highlighted code sits on the code panel's fill over the surface (and the Markdown block's
  // fill, which is the same in the light palette and a lighter navy in the dark one).
  const codeFill: Record<Theme, string[]> = {
    dark: ["--color-surface", "#0f172ab8"],
    light: ["--color-surface", "#0000000a"],
  };
  it.each(
    (["dark", "light"] as const).flatMap((theme) =>
      ["keyword", "string", "comment", "number", "type", "property"].map((kind) => ({ theme, kind })),
    ),
  )("$theme: syntax colour $kind reaches 4.5:1 on code", ({ theme, kind }) => {
    const background = flatten(codeFill[theme].map((layer) => colour(theme, layer)));
    expect(contrastRatio(parseColor(syntaxColour(theme, kind)), background)).toBeGreaterThanOrEqual(4.5);
  });
});

describe("the boot-error overlay in index.html", () => {
  const html = readFileSync(join(import.meta.dirname, "..", "index.html"), "utf8");
  const start = html.indexOf('<div id="boot-error"');
  const overlay = html.slice(start, html.indexOf("</div>", start));
  // Every colour of the overlay, the background first: its token and fallback, when it is written so.
  const colours = [...overlay.matchAll(/(background|color):\s*([^;"]+)/g)].map(([, property, value]) => {
    const token = /^var\((--color-[\w-]+), (#[0-9a-f]+)\)$/.exec(value.trim());
    return { property, value: value.trim(), token: token?.[1], fallback: token?.[2] };
  });

  it("draws with the theme's tokens, falling back to the dark palette before the stylesheet", () => {
    expect(colours.map((c) => c.property)).toEqual(["background", "color", "color", "color", "color"]);
    for (const { value, token, fallback } of colours) {
      expect(token && fallback, `${value} is not a theme token with a fallback`).toBeTruthy();
      expect(parseColor(fallback!)).toEqual(colour("dark", token!));
    }
  });

  it.each(["dark", "light"] as const)("%s: every text reaches 4.5:1 on the overlay", (theme) => {
    const [background, ...texts] = colours.filter((c) => c.token);
    for (const text of texts) {
      expect(contrastRatio(colour(theme, text.token!), colour(theme, background.token!)), text.token).toBeGreaterThanOrEqual(4.5);
    }
  });
});

describe("contrast arithmetic", () => {
  it.each([
    { text: "#000", background: "#fff", ratio: 21 },
    { text: "#fff", background: "#fff", ratio: 1 },
    { text: "#777", background: "#fff", ratio: 4.48 },
    { text: "rgba(0,0,0,0.5)", background: "#fff", ratio: 3.98 },
    { text: "#5a5a72", background: "#0f0f14", ratio: 2.86 },
  ])("$text on $background is $ratio:1", ({ text, background, ratio }) => {
    expect(contrastRatio(parseColor(text), parseColor(background))).toBeCloseTo(ratio, 2);
  });

  it.each([
    ["#2dd4bf14", { r: 45, g: 212, b: 191, a: 0x14 / 255 }],
    ["#abc", { r: 170, g: 187, b: 204, a: 1 }],
    ["rgba(45, 212, 191, 0.12)", { r: 45, g: 212, b: 191, a: 0.12 }],
    ["rgb(1 2 3 / 50%)", { r: 1, g: 2, b: 3, a: 0.5 }],
  ])("parses %s", (text, expected) => {
    expect(parseColor(text)).toEqual(expected);
  });

  it.each(["teal", "#12345", "rgb(1,2)", "var(--color-fg)"])("refuses %s with a clear error", (text) => {
    expect(() => parseColor(text)).toThrow(`Not a colour this check understands: "${text}"`);
  });

  it.each([
    { size: 13, weight: 400, ratio: 4.5 },
    { size: 18.66, weight: 700, ratio: 3 },
    { size: 18.66, weight: 600, ratio: 4.5 },
    { size: 24, weight: 400, ratio: 3 },
  ])("$size px at weight $weight needs $ratio:1", ({ size, weight, ratio }) => {
    expect(requiredRatio(size, weight)).toBe(ratio);
  });
});

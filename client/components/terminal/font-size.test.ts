import { describe, expect, it } from "vitest";
import { FONT_SIZE_STORAGE_KEY, loadFontSize, saveFontSize, storedFontSize, zoomedFontSize, type ZoomStep } from "./font-size";

describe("terminal zoom", () => {
  const steps: [number, ZoomStep, number][] = [
    [13, "zoom-in", 14],
    [13, "zoom-out", 12],
    [31, "zoom-in", 32],
    [32, "zoom-in", 32],
    [9, "zoom-out", 8],
    [8, "zoom-out", 8],
    [32, "zoom-reset", 13],
    [8, "zoom-reset", 13],
  ];
  it.each(steps)("%i px, %s: %i px", (current, step, next) => {
    expect(zoomedFontSize(current, step)).toBe(next);
  });

  const stored: [string | null, number][] = [
    [null, 13],
    ["20", 20],
    ["8", 8],
    ["32", 32],
    ["7", 13],
    ["33", 13],
    ["", 13],
    ["14.5", 13],
    ["1e1", 13],
    [" 14", 13],
    ["abc", 13],
  ];
  it.each(stored)("stored %j reads as %i px", (text, size) => {
    expect(storedFontSize(text)).toBe(size);
  });

  it("keeps the size under its key, and a storage that throws leaves the default", () => {
    const items = new Map<string, string>();
    const storage = { getItem: (k: string) => items.get(k) ?? null, setItem: (k: string, v: string) => void items.set(k, v) };
    saveFontSize(21, storage);
    expect(items.get(FONT_SIZE_STORAGE_KEY)).toBe("21");
    expect(loadFontSize(storage)).toBe(21);
    const broken = {
      getItem: () => {
        throw new Error("denied");
      },
      setItem: () => {
        throw new Error("full");
      },
    };
    expect(loadFontSize(broken)).toBe(13);
    expect(() => saveFontSize(20, broken)).not.toThrow();
  });
});

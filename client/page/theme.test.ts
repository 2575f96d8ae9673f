// @vitest-environment jsdom
import { describe, expect, it } from "vitest";
import { createThemeStore } from "./theme";
import { THEME_STORAGE_KEY, themeFromStored } from "./theme-rule";

function memoryStorage(initial: Record<string, string> = {}) {
  const values = new Map(Object.entries(initial));
  return {
    values,
    getItem: (key: string) => values.get(key) ?? null,
    setItem: (key: string, value: string) => void values.set(key, value),
  };
}

describe("stored theme rule", () => {
  it.each([
    { stored: null, expected: "dark" },
    { stored: "", expected: "dark" },
    { stored: "dark", expected: "dark" },
    { stored: "light", expected: "light" },
    { stored: "Light", expected: "dark" },
    { stored: "LIGHT", expected: "dark" },
    { stored: " light", expected: "dark" },
    { stored: "light ", expected: "dark" },
    { stored: "Dark", expected: "dark" },
    { stored: "blue", expected: "dark" },
    { stored: '"light"', expected: "dark" },
  ])("stored $stored starts $expected", ({ stored, expected }) => {
    expect(themeFromStored(stored)).toBe(expected);
    const storage = memoryStorage(stored === null ? {} : { [THEME_STORAGE_KEY]: stored });
    const store = createThemeStore(storage, document.createElement("html"));
    expect(store.theme()).toBe(expected);
  });
});

describe("theme store", () => {
  it("stores nothing until the first toggle, then stores and applies each new theme", () => {
    const storage = memoryStorage();
    const root = document.createElement("html");
    const store = createThemeStore(storage, root);

    store.applyTheme();
    expect(root.getAttribute("data-theme")).toBe("dark");
    expect(storage.values.has(THEME_STORAGE_KEY)).toBe(false);

    store.toggleTheme();
    expect(store.theme()).toBe("light");
    expect(storage.values.get(THEME_STORAGE_KEY)).toBe("light");
    expect(root.getAttribute("data-theme")).toBe("light");

    store.toggleTheme();
    expect(store.theme()).toBe("dark");
    expect(storage.values.get(THEME_STORAGE_KEY)).toBe("dark");
    expect(root.getAttribute("data-theme")).toBe("dark");
  });

  it("starts dark when storage cannot be read", () => {
    const broken = {
      getItem: () => {
        throw new Error("storage disabled");
      },
      setItem: () => undefined,
    };
    expect(createThemeStore(broken, document.createElement("html")).theme()).toBe("dark");
  });
});

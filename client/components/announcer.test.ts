// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from "vitest";
import { announce, mountAnnouncer } from "./announcer";

describe("announcer", () => {
  afterEach(() => vi.useRealTimers());

  it("is one hidden polite status region, however often it is mounted", () => {
    const region = mountAnnouncer();
    expect(mountAnnouncer()).toBe(region);
    expect(document.querySelectorAll("[data-announcer]")).toHaveLength(1);
    expect(region.getAttribute("role")).toBe("status");
    expect(region.getAttribute("aria-live")).toBe("polite");
    expect(region.getAttribute("aria-atomic")).toBe("true");
    expect(region.style.position).toBe("absolute");
  });

  it("says the same text twice, and only the latest of texts given at once", () => {
    vi.useFakeTimers();
    const region = mountAnnouncer();
    announce("Copied");
    vi.runAllTimers();
    expect(region.textContent).toBe("Copied");
    announce("Copied");
    expect(region.textContent).toBe("");
    vi.runAllTimers();
    expect(region.textContent).toBe("Copied");
    announce("The class is live");
    announce("Review mode");
    vi.runAllTimers();
    expect(region.textContent).toBe("Review mode");
  });
});

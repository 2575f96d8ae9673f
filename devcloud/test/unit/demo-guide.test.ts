// The demo's sign-in guide says what each seeded address will see in the lobby.

import { describe, expect, it } from "vitest";
import { accessSummary, demoGuide } from "../../demo-guide.ts";

describe("the demo guide", () => {
  it.each([
    // rust-draft is on this student's list but unpublished, so the lobby does not show it.
    [{ email: "s@example.com", courseIds: ["python-live", "web-self-paced", "rust-draft"] }, "Python Foundations (Live), Build Your First Web Page (self-paced)"],
    [{ email: "h@example.com", courseIds: ["git-hybrid"] }, "Git Essentials (live and self-paced)"],
    [{ email: "a@example.com", fullAccess: true }, "every published course (3)"],
    [{ email: "n@example.com", courseIds: [] }, "enrolled, but in no course yet"],
  ])("%j sees: %s", (entry, expected) => {
    expect(accessSummary(entry)).toBe(expected);
  });

  it("names the mailbox and both ways to drive the live class", () => {
    const guide = demoGuide();
    expect(guide).toContain("http://127.0.0.1:5050/mailbox");
    expect(guide).toContain("student@example.com");
    expect(guide).toContain("npm run instructor -- --script");
    expect(guide).toContain("npm run instructor -- --help");
  });
});

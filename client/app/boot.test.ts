// @vitest-environment jsdom
import { beforeEach, describe, expect, it } from "vitest";
import { runBoot } from "./boot";

beforeEach(() => {
  document.body.innerHTML = `
    <div id="root"></div>
    <div id="boot-error" style="display:none"><pre id="boot-error-msg"></pre></div>`;
});

const overlay = () => document.getElementById("boot-error")!;
const overlayText = () => document.getElementById("boot-error-msg")!.textContent;

describe("guarded boot", () => {
  it("applies the theme, starts the watcher, mounts, then hides the overlay", () => {
    const calls: string[] = [];
    overlay().style.display = "block";
    runBoot({
      applyTheme: () => calls.push("theme"),
      watchAuthState: () => calls.push("watch"),
      mount: (root) => calls.push(`mount #${root.id}; overlay ${overlay().style.display}`),
    });
    expect(calls).toEqual(["theme", "watch", "mount #root; overlay block"]);
    expect(overlay().style.display).toBe("none");
  });

  it("mounts nothing and reports nothing without a root element", () => {
    document.getElementById("root")!.remove();
    let mounted = false;
    runBoot({ applyTheme: () => {}, watchAuthState: () => {}, mount: () => (mounted = true) });
    expect(mounted).toBe(false);
    expect(overlay().style.display).toBe("none");
  });

  const withoutStack = new Error("no stack here");
  withoutStack.stack = undefined;

  // WebKit's stacks list only the frames.
  const framesOnly = new Error("view module failed");
  framesOnly.stack = "mount@qlm://localhost/assets/index.js:1:2";

  it.each([
    { name: "an error with a stack", thrown: new Error("mount failed"), text: (e: unknown) => (e as Error).stack },
    {
      name: "an error whose stack lacks the message",
      thrown: framesOnly,
      text: () => "Error: view module failed\nmount@qlm://localhost/assets/index.js:1:2",
    },
    { name: "an error without a stack", thrown: withoutStack, text: () => "no stack here" },
    { name: "a plain text", thrown: "bridge refused", text: () => "bridge refused" },
    { name: "a number", thrown: 42, text: () => "42" },
  ])("shows $name on the overlay and rethrows it", ({ thrown, text }) => {
    let caught: unknown;
    try {
      runBoot({
        applyTheme: () => {},
        watchAuthState: () => {},
        mount: () => {
          throw thrown;
        },
      });
    } catch (error) {
      caught = error;
    }
    expect(caught).toBe(thrown);
    expect(overlay().style.display).toBe("block");
    expect(overlayText()).toBe(text(thrown));
  });
});

// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { cleanup, fireEvent, render, screen } from "@solidjs/testing-library";
import { CodeSnippetPanel, COPIED_MS, SNIPPET_SLIDE_MS } from "./CodeSnippetPanel";
import { iconNames } from "../testing/icons";
import { createSignal } from "solid-js";
import type { SnippetState } from "../data/classroom-state";
import { registerTerminal } from "./terminal/active-terminal";

const writeText = vi.fn<(text: string) => Promise<void>>();
// The owner's snippet, as the classroom hands it to the panel.
const [codeSnippet, setCodeSnippet] = createSignal<SnippetState | null>(null);

beforeEach(() => {
  vi.useFakeTimers();
  writeText.mockReset().mockResolvedValue(undefined);
  Object.defineProperty(navigator, "clipboard", { value: { writeText }, configurable: true });
  setCodeSnippet(null);
});

afterEach(() => {
  cleanup();
  setCodeSnippet(null);
  vi.useRealTimers();
});

const panel = () => document.querySelector<HTMLElement>("section[aria-label='Code from instructor']");
const copyButton = () => screen.getByRole("button", { name: /Copy|Copied/ });
const nextFrame = () => vi.advanceTimersToNextFrame();

function mount() {
  render(() => (
    <div style={{ position: "relative" }}>
      <CodeSnippetPanel snippet={codeSnippet()} onDismissed={() => setCodeSnippet(null)} />
    </div>
  ));
}

describe("CodeSnippetPanel", () => {
  it("exists only while a snippet is set, and slides up on the next frame", () => {
    mount();
    expect(panel()).toBeNull();
    setCodeSnippet({ code: "print('hi')", language: "python" });
    expect(panel()!.style.transform).toBe("translateY(100%)");
    nextFrame();
    expect(panel()!.style.transform).toBe("translateY(0)");
    expect(panel()!.querySelector("header")!.textContent).toBe("Code from instructorpython Copy");
    expect(iconNames(panel()!)).toEqual(["code", "copy", "x"]);
    expect(panel()!.querySelector("code")!.innerHTML).toBe(`<span class="token keyword">print</span>(<span class="token string">'hi'</span>)`);
  });

  it("replaces its content in place when a new snippet arrives, highlighted afresh", () => {
    mount();
    setCodeSnippet({ code: "let a = 1", language: "javascript" });
    nextFrame();
    const first = panel();
    setCodeSnippet({ code: "fn main() {}", language: "rust" });
    expect(panel()).toBe(first);
    expect(panel()!.style.transform).toBe("translateY(0)");
    expect(panel()!.querySelector("code")!.innerHTML).toBe(`<span class="token keyword">fn</span> main() {}`);
  });

  it("dismiss slides out, then clears the snippet; one that arrives meanwhile goes with it", () => {
    mount();
    setCodeSnippet({ code: "a", language: "css" });
    nextFrame();
    fireEvent.click(screen.getByRole("button", { name: "Dismiss" }));
    expect(screen.getByRole("button", { name: "Dismiss" }).getAttribute("title")).toBe("Dismiss");
    expect(panel()!.style.transform).toBe("translateY(100%)");
    vi.advanceTimersByTime(SNIPPET_SLIDE_MS - 50);
    setCodeSnippet({ code: "b", language: "css" });
    expect(panel()!.querySelector("code")!.textContent).toBe("b");
    vi.advanceTimersByTime(50);
    expect(codeSnippet()).toBeNull();
    expect(panel()).toBeNull();
    // A snippet after the slide-out shows normally.
    setCodeSnippet({ code: "c", language: "css" });
    nextFrame();
    expect(panel()!.style.transform).toBe("translateY(0)");
  });

  it("goes at once, without sliding, when the snippet is cleared elsewhere; its pending dismiss dies with it", () => {
    mount();
    setCodeSnippet({ code: "a", language: "css" });
    nextFrame();
    fireEvent.click(screen.getByRole("button", { name: "Dismiss" }));
    setCodeSnippet(null);
    expect(panel()).toBeNull();
    setCodeSnippet({ code: "later", language: "css" });
    vi.advanceTimersByTime(SNIPPET_SLIDE_MS * 2);
    expect(codeSnippet()).toEqual({ code: "later", language: "css" });
    expect(panel()).not.toBeNull();
  });

  it("copies the shown code and says Copied for 2000 ms after the last successful copy", async () => {
    mount();
    setCodeSnippet({ code: "echo one", language: "shell" });
    nextFrame();
    fireEvent.click(copyButton());
    await vi.advanceTimersByTimeAsync(0);
    expect(writeText).toHaveBeenLastCalledWith("echo one");
    expect(copyButton().textContent).toBe(" Copied");
    expect(iconNames(copyButton())).toEqual(["check"]);
    expect(copyButton().hasAttribute("data-copied")).toBe(true);

    await vi.advanceTimersByTimeAsync(COPIED_MS - 500);
    setCodeSnippet({ code: "echo two", language: "shell" });
    fireEvent.click(copyButton());
    await vi.advanceTimersByTimeAsync(0);
    expect(writeText).toHaveBeenLastCalledWith("echo two");
    await vi.advanceTimersByTimeAsync(COPIED_MS - 1);
    expect(copyButton().textContent).toBe(" Copied");
    await vi.advanceTimersByTimeAsync(1);
    expect(copyButton().textContent).toBe(" Copy");
    expect(iconNames(copyButton())).toEqual(["copy"]);
  });

  it("changes nothing when the clipboard refuses", async () => {
    writeText.mockRejectedValue(new Error("denied"));
    mount();
    setCodeSnippet({ code: "x", language: "css" });
    nextFrame();
    fireEvent.click(copyButton());
    await vi.advanceTimersByTimeAsync(0);
    expect(copyButton().textContent).toBe(" Copy");
    Object.defineProperty(navigator, "clipboard", { value: undefined, configurable: true });
    fireEvent.click(copyButton());
    await vi.advanceTimersByTimeAsync(0);
    expect(copyButton().textContent).toBe(" Copy");
  });

  it("shortens its labels in a narrow column and keeps the full ones as the names", () => {
    // The header measures itself through the engine's size observer: a fake one reports 320 px.
    const observers: ResizeObserverCallback[] = [];
    vi.stubGlobal(
      "ResizeObserver",
      class {
        constructor(private readonly callback: ResizeObserverCallback) {}
        observe() {
          observers.push(this.callback);
        }
        disconnect() {}
      },
    );
    const measure = vi.spyOn(HTMLElement.prototype, "getBoundingClientRect").mockReturnValue(new DOMRect(0, 0, 320, 40));
    const unregister = registerTerminal({ paste: () => undefined, bracketedPaste: () => true, focus: () => undefined });
    try {
      mount();
      setCodeSnippet({ code: "ls", language: "shell" });
      nextFrame();
      for (const report of observers) report([], {} as ResizeObserver);
      const header = panel()!.querySelector("header")!;
      expect(header.textContent).toBe("Codeshell");
      expect(header.querySelector("[title='Code from instructor']")?.textContent).toBe("Code");
      expect(panel()!.getAttribute("aria-label")).toBe("Code from instructor");
      for (const name of ["Insert into terminal", "Copy", "Dismiss"]) {
        const button = screen.getByRole("button", { name });
        expect([button.textContent, button.title]).toEqual(["", name]);
      }
    } finally {
      unregister();
      measure.mockRestore();
      vi.unstubAllGlobals();
    }
  });

  it("offers Insert into terminal beside a terminal when pasting cannot run the snippet, and pastes without a final line break", () => {
    const insertButton = () => screen.queryByRole("button", { name: "Insert into terminal" });
    mount();
    setCodeSnippet({ code: "echo one\necho two\n", language: "shell" });
    nextFrame();
    expect(insertButton()).toBeNull(); // no terminal in the view

    const paste = vi.fn<(text: string) => void>();
    const [bracketedPaste, setBracketedPaste] = createSignal(false);
    const unregister = registerTerminal({ paste, bracketedPaste, focus: () => undefined });
    expect(insertButton()).toBeNull(); // two lines to a shell without bracketed paste would run
    setBracketedPaste(true);
    expect(panel()!.querySelector("header")!.textContent).toBe("Code from instructorshell Insert into terminal Copy");
    fireEvent.click(insertButton()!);
    expect(paste).toHaveBeenCalledWith("echo one\necho two");

    setBracketedPaste(false);
    expect(insertButton()).toBeNull();
    setCodeSnippet({ code: "ls -la\n", language: "shell" });
    fireEvent.click(insertButton()!);
    expect(paste).toHaveBeenLastCalledWith("ls -la");
    unregister();
    expect(insertButton()).toBeNull();
  });
});

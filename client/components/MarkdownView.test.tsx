// @vitest-environment jsdom
import { afterEach, describe, expect, it } from "vitest";
import { cleanup, render } from "@solidjs/testing-library";
import { createSignal } from "solid-js";
import { MarkdownView } from "./MarkdownView";

declare global {
  interface Window {
    __xss?: string[];
  }
}

afterEach(cleanup);

function view(text: string | null | undefined, extra?: { class?: string; style?: Record<string, string> }) {
  const { container } = render(() => <MarkdownView text={text} class={extra?.class} style={extra?.style} />);
  return container.firstElementChild as HTMLElement;
}

describe("MarkdownView", () => {
  it("keeps a single line break and renders GitHub-flavoured tables, strikethrough and task lists", () => {
    const body = view("first line\nsecond line\n\n| a | b |\n|---|---|\n| 1 | 2 |\n\n~~gone~~\n\n- [x] done");
    const paragraph = body.querySelector("p")!;
    expect(paragraph.innerHTML).toBe("first line<br>second line");
    expect([...body.querySelectorAll("th")].map((c) => c.textContent)).toEqual(["a", "b"]);
    expect([...body.querySelectorAll("td")].map((c) => c.textContent)).toEqual(["1", "2"]);
    expect(body.querySelector("del")?.textContent).toBe("gone");
    expect(body.querySelector<HTMLInputElement>("li input[type=checkbox]")?.checked).toBe(true);
  });

  it("is a markdown-body block with the extra class and style; no text renders nothing", () => {
    const body = view(undefined, { class: "mt-2", style: { color: "var(--color-fg-secondary)" } });
    expect(body.tagName).toBe("DIV");
    expect(body.className).toBe("markdown-body mt-2");
    expect(body.style.color).toBe("var(--color-fg-secondary)");
    expect(body.innerHTML).toBe("");
    cleanup();
    expect(view(42 as unknown as string).innerHTML).toBe("");
  });

  it("renders again when the text changes", () => {
    const [text, setText] = createSignal("**one**");
    const { container } = render(() => <MarkdownView text={text()} />);
    expect(container.querySelector("strong")?.textContent).toBe("one");
    setText("*two*");
    expect(container.querySelector("strong")).toBeNull();
    expect(container.querySelector("em")?.textContent).toBe("two");
  });

  it("opens links as new windows, which the desktop host hands to the system's browser", () => {
    const body = view("See [the docs](https://example.com/docs) or https://example.org, or write to <a@example.com>.");
    const links = [...body.querySelectorAll("a")];
    expect(links.map((a) => a.getAttribute("href"))).toEqual(["https://example.com/docs", "https://example.org", "mailto:a@example.com"]);
    for (const link of links) {
      expect(link.getAttribute("target")).toBe("_blank");
      expect(link.getAttribute("rel")).toBe("noopener noreferrer");
    }
  });

  const vectors: [string, string][] = [
    ["script element", "<script>window.__xss.push('script')</script>"],
    ["inline handler", "<div onmouseover=\"window.__xss.push('div')\">hover</div>"],
    ["img onerror", "<img src=\"x\" onerror=\"window.__xss.push('img')\">"],
    ["javascript: link in Markdown", "[click](javascript:window.__xss.push('md-link'))"],
    ["javascript: link in HTML", "<a href=\"javascript:window.__xss.push('a')\">click</a>"],
    ["javascript: link hidden by a tab", "<a href=\"jav&#x09;ascript:window.__xss.push('tab')\">click</a>"],
    ["data: link", "[data](data:text/html;base64,PHNjcmlwdD5wYXJlbnQuX194c3MucHVzaCgnZGF0YScpPC9zY3JpcHQ+)"],
    ["svg with script", "<svg><script>window.__xss.push('svg')</script><circle r=\"4\" onload=\"window.__xss.push('svg-load')\"/></svg>"],
    ["iframe srcdoc", "<iframe srcdoc=\"<script>parent.__xss.push('iframe')</script>\"></iframe>"],
    ["form action", "<form action=\"javascript:window.__xss.push('form')\"><button formaction=\"javascript:window.__xss.push('btn')\">go</button></form>"],
    ["mutation through math and style", "<math><mtext><table><mglyph><style><img src=x onerror=\"window.__xss.push('mxss')\">"],
  ];

  it.each(vectors)("never runs: %s", (_name, markdown) => {
    window.__xss = [];
    const body = view(`Before\n\n${markdown}\n\nAfter`);
    // Poke everything the way a student or the engine would.
    for (const element of body.querySelectorAll("*")) {
      for (const type of ["click", "mouseover", "error", "load", "focus", "submit"]) element.dispatchEvent(new Event(type));
    }
    expect(window.__xss).toEqual([]);
    expect(body.querySelector("script, iframe, object, embed")).toBeNull();
    for (const element of body.querySelectorAll("*")) {
      for (const attribute of element.getAttributeNames()) {
        expect(attribute.startsWith("on"), `${element.tagName} ${attribute}`).toBe(false);
        expect(element.getAttribute(attribute)!.replace(/\s/g, "")).not.toMatch(/^(javascript|data):/i);
      }
    }
    expect(body.textContent).toContain("Before");
  });
});

// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from "vitest";
import { cleanup, fireEvent, render, screen } from "@solidjs/testing-library";
import { createSignal } from "solid-js";
import type { Step } from "../../model/records";
import { StepGuide, type StepGuideProps } from "./StepGuide";
import { iconNames } from "../testing/icons";

afterEach(cleanup);

const step = (n: number, extra: Partial<Step> = {}): Step => ({
  step_id: `s${n}`,
  type: "watch",
  title: `Step title ${n}`,
  instructions: `Do **thing ${n}**.`,
  ...extra,
});
const steps = (count: number) => Array.from({ length: count }, (_, i) => step(i + 1));

function guide(props: Partial<StepGuideProps> = {}) {
  const handlers = { onGoToStep: vi.fn(), onGoBack: vi.fn(), onGoNext: vi.fn() };
  const all = props.steps ?? steps(3);
  const result = render(() => (
    <StepGuide
      steps={all}
      viewingStepIndex={0}
      allowedStepIndex={all.length - 1}
      viewedStep={all[0]}
      canGoBack={false}
      canGoNext={true}
      {...handlers}
      {...props}
    />
  ));
  return { ...result, ...handlers };
}

const stripButtons = (container: HTMLElement) =>
  [...container.querySelectorAll<HTMLButtonElement>("button")].filter((b) => b.querySelector("[data-step-number]"));
const numbers = (container: HTMLElement) => stripButtons(container).map((b) => b.querySelector("[data-step-number]")!.textContent);

describe("StepGuide", () => {
  it.each([
    [3, ["01", "02", "03"]],
    [12, ["01", "02", "03", "04", "05", "06", "07", "08", "09", "10", "11", "12"]],
  ])("numbers %i steps with two digits", (count, expected) => {
    const { container } = guide({ steps: steps(count) });
    expect(numbers(container)).toEqual(expected);
  });

  it("locks the steps above the allowed one: lock icon, disabled, no call", () => {
    const { container, onGoToStep } = guide({ steps: steps(4), viewingStepIndex: 1, viewedStep: step(2), allowedStepIndex: 1 });
    const buttons = stripButtons(container);
    expect(buttons.map((b) => iconNames(b))).toEqual([[], [], ["lock"], ["lock"]]);
    expect(buttons.map((b) => b.disabled)).toEqual([false, false, true, true]);
    expect(buttons.map((b) => b.getAttribute("aria-current"))).toEqual([null, "step", null, null]);
    buttons.forEach((b) => fireEvent.click(b));
    expect(onGoToStep.mock.calls).toEqual([[0], [1]]);
  });

  it("keeps the counter at the last step when the viewed index is past the end", () => {
    guide({ steps: steps(3), viewingStepIndex: 6, viewedStep: step(3) });
    expect(screen.getByText("Step 3 / 3")).toBeTruthy();
  });

  it("drops Mark complete and checks the step once its progress key is recorded", () => {
    const [completed, setCompleted] = createSignal<string[]>([]);
    const onMarkComplete = vi.fn((s: Step) => setCompleted((keys) => [...keys, `l1:${s.step_id}`]));
    const all = steps(2);
    const { container } = render(() => (
      <StepGuide
        steps={all}
        viewingStepIndex={0}
        allowedStepIndex={1}
        viewedStep={all[0]}
        canGoBack={false}
        canGoNext
        onGoToStep={() => {}}
        onGoBack={() => {}}
        onGoNext={() => {}}
        lessonId="l1"
        completedStepIds={completed()}
        onMarkComplete={onMarkComplete}
      />
    ));
    expect(stripButtons(container).map((b) => iconNames(b))).toEqual([[], []]);
    fireEvent.click(screen.getByRole("button", { name: "Mark complete" }));
    expect(onMarkComplete).toHaveBeenCalledWith(all[0]);
    expect(screen.queryByRole("button", { name: "Mark complete" })).toBeNull();
    expect(stripButtons(container).map((b) => iconNames(b))).toEqual([["circle-check-big"], []]);
  });

  it("never shows Mark complete without its handler", () => {
    guide();
    expect(screen.queryByRole("button", { name: "Mark complete" })).toBeNull();
  });

  it("shows the empty state instead of the strip and card for a lesson without steps", () => {
    const { container } = guide({ steps: [], viewedStep: null, allowedStepIndex: -1 });
    expect(container.textContent).toBe("Step GuideNo steps yetThis lesson does not have guided steps yet.");
    expect(stripButtons(container)).toEqual([]);
  });

  it.each<[string, Partial<StepGuideProps>, string | null]>([
    ["behind the live step", { isLiveMode: true, isBehindLiveStep: true }, "Review mode"],
    ["on the live lesson", { isLiveMode: true }, "Live step lock"],
    ["not live", {}, null],
  ])("header pill %s", (_case, props, pill) => {
    const { container } = guide(props);
    const header = container.firstElementChild!.firstElementChild!;
    const texts = [...header.querySelectorAll("span.pill-caps")].map((s) => s.textContent);
    expect(texts).toEqual(pill ? [pill] : []);
    expect(iconNames(header)).toEqual(pill ? ["book-open", "lock"] : ["book-open"]);
  });

  it.each<[string | undefined, string, string]>([
    ["follow_along", "follow along", "orange"],
    ["quiz", "quiz", "gold"],
    [undefined, "", "gold"],
  ])("type %s: badge %j in %s", (type, label, tone) => {
    const viewed = step(1, { type: type as string });
    const { container } = guide({ steps: [viewed], viewedStep: viewed });
    const badge = container.querySelector<HTMLElement>("[data-step-type]")!;
    expect(badge.textContent).toBe(label);
    expect(badge.classList.contains("pill-caps")).toBe(true);
    expect(badge.dataset.tone).toBe(tone);
  });

  it("shows the card: instructions as Markdown, starter code as stored, footer buttons and status", () => {
    const viewed = step(2, { starter_code: "for i in range(3):\n    print(i)  # <b>" });
    const { container, onGoBack, onGoNext } = guide({
      steps: [step(1), viewed],
      viewingStepIndex: 1,
      viewedStep: viewed,
      canGoBack: true,
      canGoNext: true,
      statusText: "You are on the live step",
    });
    expect(container.querySelector(".markdown-body strong")?.textContent).toBe("thing 2");
    const code = container.querySelector("[data-starter-code]")!;
    expect(code.textContent).toBe("for i in range(3):\n    print(i)  # <b>");
    expect(code.querySelector(".token, b")).toBeNull();
    expect(screen.getByText("You are on the live step")).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Back" }));
    fireEvent.click(screen.getByRole("button", { name: "Next" }));
    expect([onGoBack.mock.calls.length, onGoNext.mock.calls.length]).toEqual([1, 1]);
  });

  it("disables Back, hides Next, and shows no code block for an empty starter code", () => {
    const viewed = step(1, { starter_code: "" });
    const { container, onGoBack } = guide({ steps: [viewed], viewedStep: viewed, canGoBack: false, canGoNext: false });
    const back = screen.getByRole("button", { name: "Back" }) as HTMLButtonElement;
    expect(back.disabled).toBe(true);
    fireEvent.click(back);
    expect(onGoBack).not.toHaveBeenCalled();
    expect(screen.queryByRole("button", { name: "Next" })).toBeNull();
    expect(container.querySelector("[data-starter-code]")).toBeNull();
  });

  it("offers Return to live only when asked", () => {
    const onReturnToLive = vi.fn();
    guide({ showReturnToLive: true, onReturnToLive });
    fireEvent.click(screen.getByRole("button", { name: "Return to live" }));
    expect(onReturnToLive).toHaveBeenCalledOnce();
    cleanup();
    guide({ showReturnToLive: false, onReturnToLive });
    expect(screen.queryByRole("button", { name: "Return to live" })).toBeNull();
  });
});

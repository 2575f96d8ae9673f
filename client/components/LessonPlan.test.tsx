// @vitest-environment jsdom
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { afterEach, describe, expect, it, vi } from "vitest";
import { cleanup, fireEvent, render, screen } from "@solidjs/testing-library";
import { createSignal } from "solid-js";
import type { Lesson } from "../../model/records";
import { LessonPlan, type LessonPlanProps } from "./LessonPlan";
import { iconNames } from "../testing/icons";

afterEach(cleanup);

const STYLESHEET = readFileSync(join(import.meta.dirname, "../styles/global.css"), "utf8");

const lesson = (id: string, title = `Lesson ${id}`): Lesson => ({ id, title, steps: [] });
const LESSONS = [lesson("a"), lesson("b"), lesson("c")];

function plan(props: Partial<LessonPlanProps> = {}) {
  const onSelect = vi.fn();
  render(() => <LessonPlan lessons={LESSONS} viewingLessonIndex={0} onSelect={onSelect} {...props} />);
  const rows = screen.getAllByRole("button") as HTMLButtonElement[];
  return { rows, onSelect };
}

describe("LessonPlan", () => {
  it("shows Loading… until the lessons arrive, and only the heading for an empty course", () => {
    const [lessons, setLessons] = createSignal<Lesson[] | null>(null);
    const { container } = render(() => <LessonPlan lessons={lessons()} viewingLessonIndex={0} onSelect={() => {}} />);
    expect(container.textContent).toBe("Lesson PlanLoading…");
    setLessons([]);
    expect(container.textContent).toBe("Lesson Plan");
    expect(iconNames(container)).toEqual(["book-open"]);
    setLessons(LESSONS);
    expect(screen.getAllByRole("button").map((b) => b.textContent)).toEqual(["Lesson a", "Lesson b", "Lesson c"]);
  });

  it("marks the taught lesson with a chevron before the completed check, and the viewed one as selected", () => {
    const { rows } = plan({ viewingLessonIndex: 2, instructorLessonIndex: 1, completedLessons: ["b", "a", "gone"] });
    expect(rows.map((r) => iconNames(r))).toEqual([["check"], ["chevron-right", "check"], []]);
    expect(rows.map((r) => r.getAttribute("aria-current"))).toEqual([null, null, "true"]);
    // The stylesheet draws the current row in teal.
    expect(rows.map((r) => r.matches('.lesson-row[aria-current="true"]'))).toEqual([false, false, true]);
  });

  it.each<[string, Partial<LessonPlanProps>, boolean[]]>([
    ["neither unlocked nor a highest seen lesson: all open", {}, [true, true, true]],
    ["up to the highest seen lesson", { maxSeenLessonIndex: 1 }, [true, true, false]],
    ["all unlocked", { allUnlocked: true, maxSeenLessonIndex: 0 }, [true, true, true]],
  ])("openability: %s", (_case, props, openable) => {
    const { rows, onSelect } = plan(props);
    expect(rows.map((r) => !r.disabled)).toEqual(openable);
    expect(rows.map((r) => r.matches(".lesson-row:disabled"))).toEqual(openable.map((o) => !o));
    rows.forEach((row) => fireEvent.click(row));
    expect(onSelect.mock.calls.map(([i]) => i)).toEqual(openable.flatMap((o, i) => (o ? [i] : [])));
  });

  it("fills an openable, unselected row while the pointer is over it", () => {
    // The row's hover rule in the stylesheet, applied to the rows' states.
    const hover = /\n  (\.lesson-row[^{]*):hover \{\s*background: var\(--color-elevated\);/.exec(STYLESHEET);
    expect(hover).not.toBeNull();
    const { rows } = plan({ maxSeenLessonIndex: 1 });
    expect(rows.map((r) => r.matches(hover![1]))).toEqual([false, true, false]);
  });
});

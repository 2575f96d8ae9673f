import { afterEach, describe, expect, it, vi } from "vitest";
import { cleanup, fireEvent, render, screen } from "@solidjs/testing-library";
import { createSignal } from "solid-js";
import type { Lesson } from "../../model/records";
import { LessonPlan, type LessonPlanProps } from "./LessonPlan";
import { iconNames } from "../testing/icons";

afterEach(cleanup);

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
    const title = rows[2].querySelector("span")!;
    expect([title.style.fontWeight, title.style.color]).toEqual(["600", "var(--color-teal)"]);
    expect(rows[2].style.background).toBe("var(--color-teal-dim)");
    expect(rows[0].querySelector("span")!.style.fontWeight).toBe("400");
  });

  it.each<[string, Partial<LessonPlanProps>, boolean[]]>([
    ["neither unlocked nor a highest seen lesson: all open", {}, [true, true, true]],
    ["up to the highest seen lesson", { maxSeenLessonIndex: 1 }, [true, true, false]],
    ["all unlocked", { allUnlocked: true, maxSeenLessonIndex: 0 }, [true, true, true]],
  ])("openability: %s", (_case, props, openable) => {
    const { rows, onSelect } = plan(props);
    expect(rows.map((r) => !r.disabled)).toEqual(openable);
    expect(rows.map((r) => r.style.opacity)).toEqual(openable.map((o) => (o ? "1" : "0.35")));
    rows.forEach((row) => fireEvent.click(row));
    expect(onSelect.mock.calls.map(([i]) => i)).toEqual(openable.flatMap((o, i) => (o ? [i] : [])));
  });

  it("fills an openable, unselected row while the pointer is over it", () => {
    const { rows } = plan({ maxSeenLessonIndex: 1 });
    fireEvent.mouseEnter(rows[1]);
    expect(rows[1].style.background).toBe("var(--color-elevated)");
    fireEvent.mouseLeave(rows[1]);
    expect(rows[1].style.background).toBe("transparent");
    fireEvent.mouseEnter(rows[0]);
    expect(rows[0].style.background).toBe("var(--color-teal-dim)");
    fireEvent.mouseEnter(rows[2]);
    expect(rows[2].style.background).toBe("transparent");
  });
});

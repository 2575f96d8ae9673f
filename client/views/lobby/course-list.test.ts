import { describe, expect, it } from "vitest";
import { readCourse } from "../../../model/records";
import { badgePills, cardTarget, selfPacedTarget, visibleCourses, watchesSession } from "./course-list";

const catalogue = [
  readCourse("c-live", { mode: "live", status: "published" }),
  readCourse("c-self", { mode: "self_paced", status: "published" }),
  readCourse("c-hybrid", { mode: "hybrid", status: "published" }),
];
const ids = (courses: { id: string }[]) => courses.map((course) => course.id);

describe("visible courses", () => {
  it.each([
    { name: "full access: every published course", access: { enrolled: true, fullAccess: true }, shown: ["c-live", "c-self", "c-hybrid"] },
    { name: "full access wins over a short list", access: { enrolled: true, fullAccess: true, courseIds: ["c-self"] }, shown: ["c-live", "c-self", "c-hybrid"] },
    // Catalogue order, not the list's; an unpublished id in the list is simply not in the catalogue.
    { name: "listed ids in catalogue order", access: { enrolled: true, courseIds: ["c-hybrid", "c-draft", "c-live"] }, shown: ["c-live", "c-hybrid"] },
    { name: "an empty list", access: { enrolled: true, courseIds: [] }, shown: [] },
    { name: "no list", access: { enrolled: true }, shown: [] },
    { name: "fullAccess other than true", access: { enrolled: true, fullAccess: "yes" as unknown as boolean }, shown: [] },
    { name: "no access record", access: null, shown: [] },
  ])("$name", ({ access, shown }) => {
    expect(ids(visibleCourses(catalogue, access))).toEqual(shown);
  });
});

describe("badges", () => {
  it.each([
    { mode: "self_paced", live: false, pills: [{ kind: "start-learning" }] },
    { mode: "hybrid", live: true, pills: [{ kind: "live", text: "LIVE" }, { kind: "self-paced-button" }] },
    { mode: "hybrid", live: false, pills: [{ kind: "self-paced-button" }] },
    { mode: "live", live: true, pills: [{ kind: "live", text: "LIVE — Join" }] },
    { mode: "live", live: false, pills: [{ kind: "not-started" }] },
    { mode: "workshop", live: true, pills: [] },
    { mode: "workshop", live: false, pills: [] },
    { mode: "", live: true, pills: [] },
  ])("$mode, live $live", ({ mode, live, pills }) => {
    expect(badgePills(mode, live)).toEqual(pills);
  });

  it("a course without a mode reads as live", () => {
    expect(badgePills(readCourse("c", {}).mode, false)).toEqual([{ kind: "not-started" }]);
  });
});

describe("where a card leads and which courses are watched", () => {
  it.each([
    { mode: "self_paced", target: "/courses/c1/learn", watched: false },
    { mode: "live", target: "/courses/c1/live", watched: true },
    { mode: "hybrid", target: "/courses/c1/live", watched: true },
    { mode: "workshop", target: "/courses/c1/live", watched: true },
  ])("$mode", ({ mode, target, watched }) => {
    expect(cardTarget({ id: "c1", mode })).toBe(target);
    expect(watchesSession({ mode })).toBe(watched);
  });

  it("the hybrid pill leads to the self-paced player", () => {
    expect(selfPacedTarget({ id: "git-hybrid" })).toBe("/courses/git-hybrid/learn");
  });

  it("an id that is not a plain path part stays one part", () => {
    expect(cardTarget({ id: "a b?c#d", mode: "live" })).toBe("/courses/a%20b%3Fc%23d/live");
  });
});

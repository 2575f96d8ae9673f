import { describe, expect, it } from "vitest";
import { type Change, type DataPush, type Listen, planPushes } from "../../rtdb/fanout.ts";
import type { Json } from "../../rtdb/tree.ts";

const before: Json = { sessions: { c1: { live: true, cursor: "c1.0.0.0" }, c2: { live: true } } };
const listen = (path: string, tag?: number): Listen => ({ path: path.split("/").filter(Boolean), ...(tag === undefined ? {} : { tag }) });
const set = (path: string): Change => ({ kind: "set", path: path.split("/").filter(Boolean) });

describe("planPushes", () => {
  const cases: [string, Listen[], Change, Json, DataPush[]][] = [
    [
      "a write at the listened path is passed on",
      [listen("sessions/c1")],
      set("sessions/c1"),
      { sessions: { c1: { live: false }, c2: { live: true } } },
      [{ a: "d", b: { p: "/sessions/c1", d: { live: false } } }],
    ],
    [
      "a write below is passed on at its own path",
      [listen("sessions/c1")],
      set("sessions/c1/cursor"),
      { sessions: { c1: { live: true, cursor: "c1.1.0.0" }, c2: { live: true } } },
      [{ a: "d", b: { p: "/sessions/c1/cursor", d: "c1.1.0.0" } }],
    ],
    [
      "a write above sends the listened node's new value",
      [listen("sessions/c1")],
      set("sessions"),
      { sessions: { c1: { live: false } } },
      [{ a: "d", b: { p: "/sessions/c1", d: { live: false } } }],
    ],
    ["a write above that leaves the node as it was sends nothing", [listen("sessions/c1")], set("sessions/c2"), { sessions: { c1: { live: true, cursor: "c1.0.0.0" } } }, []],
    ["a removal above sends null", [listen("sessions/c1")], set(""), null, [{ a: "d", b: { p: "/sessions/c1", d: null } }]],
    ["a write beside sends nothing", [listen("sessions/c1")], set("broadcasts/c1"), { ...(before as object), broadcasts: { c1: 1 } }, []],
    [
      "a merge at or above the listened path is passed on as a merge",
      [listen("sessions")],
      { kind: "merge", path: ["sessions"], children: [["c1", "cursor"], ["c3"]] },
      { sessions: { c1: { live: true, cursor: "c1.2.0.0" }, c2: { live: true }, c3: { live: false } } },
      [{ a: "m", b: { p: "/sessions", d: { "c1/cursor": "c1.2.0.0", c3: { live: false } } } }],
    ],
    [
      "a merge above a listened child sends the child's value",
      [listen("sessions/c1")],
      { kind: "merge", path: ["sessions"], children: [["c1", "cursor"]] },
      { sessions: { c1: { live: true, cursor: "c1.2.0.0" }, c2: { live: true } } },
      [{ a: "d", b: { p: "/sessions/c1", d: { live: true, cursor: "c1.2.0.0" } } }],
    ],
    [
      "overlapping listens get one copy; a tagged listen gets its own",
      [listen("sessions"), listen("sessions/c1"), listen("sessions/c1", 7)],
      set("sessions/c1/live"),
      { sessions: { c1: { live: false, cursor: "c1.0.0.0" }, c2: { live: true } } },
      [
        { a: "d", b: { p: "/sessions/c1/live", d: false } },
        { a: "d", b: { p: "/sessions/c1/live", d: false, t: 7 } },
      ],
    ],
  ];
  it.each(cases)("%s", (_name, listens, change, after, expected) => {
    expect(planPushes(listens, change, before, after)).toEqual(expected);
  });
});

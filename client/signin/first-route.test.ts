// The first frame's route, decided from local storage alone: a table over what storage holds.
import { describe, expect, it } from "vitest";
import { readStoredSignIn, SIGNIN_STORE_MOVED, SIGNIN_STORE_MOVED_KEY, storedSignInKey } from "../data/stored-signin";
import { chooseFirstRoute, readFirstRoute, type FirstRoute } from "./first-route";

const KEY = storedSignInKey("api-key");
const record = (fields: Record<string, unknown>) =>
  JSON.stringify({ uid: "u1", email: "ann@example.com", stsTokenManager: { refreshToken: "r", accessToken: "a", expirationTime: 1 }, ...fields });

function storageOf(entries: Record<string, string>): Pick<Storage, "getItem" | "length"> {
  return { getItem: (key) => entries[key] ?? null, length: Object.keys(entries).length };
}

describe("the first route", () => {
  const moved = { [SIGNIN_STORE_MOVED_KEY]: SIGNIN_STORE_MOVED };
  it.each<[string, Record<string, string>, FirstRoute]>([
    ["nobody stored, in a data folder no version has used", {}, "sign-in"],
    ["nobody stored, the old store already moved", { ...moved, qlm_theme: "light" }, "sign-in"],
    ["a stored student", { ...moved, [KEY]: record({}) }, "lobby"],
    ["a stored student without an e-mail address", { ...moved, [KEY]: record({ email: null }) }, "lobby"],
    ["a stored student before the old store was moved", { [KEY]: record({}) }, "lobby"],
    ["a value that is not JSON", { ...moved, [KEY]: "{uid" }, "sign-in"],
    ["a value that is not an object", { ...moved, [KEY]: "[1]" }, "sign-in"],
    ["a record without uid", { ...moved, [KEY]: record({ uid: "" }) }, "sign-in"],
    ["a record without tokens", { ...moved, [KEY]: record({ stsTokenManager: null }) }, "sign-in"],
    ["a record whose e-mail is not text", { ...moved, [KEY]: record({ email: 7 }) }, "sign-in"],
    ["a corrupt value in a folder the previous version used", { qlm_signin_email: "ann@example.com", [KEY]: "null" }, "sign-in"],
    // The previous version's data folder: its student, if any, is still in IndexedDB.
    ["nobody here yet, the previous version's pending address", { qlm_signin_email: "ann@example.com" }, "move-store"],
    ["nobody here yet, the previous version's theme", { qlm_theme: "dark" }, "move-store"],
  ])("%s", (_case, entries, route) => {
    expect(readFirstRoute(storageOf(entries), "api-key").route).toBe(route);
  });

  it("gives the stored student's uid and address for the first frame", () => {
    expect(readStoredSignIn(record({}))).toEqual({ kind: "student", student: { uid: "u1", email: "ann@example.com" } });
    expect(readStoredSignIn(null)).toEqual({ kind: "nobody" });
  });

  it("counts storage that cannot be read as nobody stored", () => {
    const broken = { getItem: () => { throw new Error("SecurityError"); }, length: 0 };
    expect(readFirstRoute(broken, "api-key")).toEqual({ route: "sign-in", stored: { kind: "nobody" } });
  });

  it("is the library's key for the default app", () => {
    expect(KEY).toBe("firebase:authUser:api-key:[DEFAULT]");
    expect(chooseFirstRoute({ stored: { kind: "nobody" }, storeMoved: false, storageEmpty: false })).toBe("move-store");
  });
});

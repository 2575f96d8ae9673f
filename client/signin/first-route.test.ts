// The first frame's route, decided from local storage alone: a table over what storage holds.
import { describe, expect, it } from "vitest";
import { readStoredSignIn, SIGNIN_STORE_KEPT, SIGNIN_STORE_KEY, SIGNIN_STORE_LOCAL_ONLY, storedSignInKey } from "../data/stored-signin";
import { chooseFirstRoute, readFirstRoute, type FirstRoute } from "./first-route";

const KEY = storedSignInKey("api-key");
const record = (fields: Record<string, unknown>) =>
  JSON.stringify({ uid: "u1", email: "ann@example.com", stsTokenManager: { refreshToken: "r", accessToken: "a", expirationTime: 1 }, ...fields });

function storageOf(entries: Record<string, string>): Pick<Storage, "getItem" | "length"> {
  return { getItem: (key) => entries[key] ?? null, length: Object.keys(entries).length };
}

describe("the first route", () => {
  const moved = { [SIGNIN_STORE_KEY]: SIGNIN_STORE_LOCAL_ONLY };
  const kept = { [SIGNIN_STORE_KEY]: SIGNIN_STORE_KEPT };
  it.each<[string, Record<string, string>, FirstRoute]>([
    ["nobody stored, in a data folder no version has used", {}, "sign-in"],
    ["nobody stored, none kept elsewhere", { ...moved, qlm_theme: "light" }, "sign-in"],
    // Local storage lost the student of a sign-in (a crash right after it): looked for in IndexedDB.
    ["nobody stored, one may be kept", { ...kept, qlm_signin_email: "ann@example.com" }, "restore"],
    ["a stored student that is also kept", { ...kept, [KEY]: record({}) }, "lobby"],
    ["a stored student", { ...moved, [KEY]: record({}) }, "lobby"],
    ["a stored student without an e-mail address", { ...moved, [KEY]: record({ email: null }) }, "lobby"],
    ["a stored student before the old store was moved", { [KEY]: record({}) }, "lobby"],
    ["a value that is not JSON", { ...moved, [KEY]: "{uid" }, "sign-in"],
    ["a value that is not an object", { ...moved, [KEY]: "[1]" }, "sign-in"],
    ["a record without uid", { ...moved, [KEY]: record({ uid: "" }) }, "sign-in"],
    ["a record without tokens", { ...moved, [KEY]: record({ stsTokenManager: null }) }, "sign-in"],
    ["a record whose e-mail is not text", { ...moved, [KEY]: record({ email: 7 }) }, "sign-in"],
    ["a corrupt value in a folder the previous version used", { qlm_signin_email: "ann@example.com", [KEY]: "null" }, "restore"],
    // The previous version's data folder: its student, if any, is still in IndexedDB.
    ["nobody here yet, the previous version's pending address", { qlm_signin_email: "ann@example.com" }, "restore"],
    ["nobody here yet, the previous version's theme", { qlm_theme: "dark" }, "restore"],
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
    expect(chooseFirstRoute({ stored: { kind: "nobody" }, localOnly: false, storageEmpty: false })).toBe("restore");
  });
});

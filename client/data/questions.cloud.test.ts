// postQuestion through the client's own Firebase handles against the local cloud.
import { signInWithCustomToken, signOut } from "firebase/auth";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { adminAuth, readNode } from "../../cloud/test/support/admin";
import { uniqueEmail } from "../../cloud/test/support/student-client";
import { auth } from "./auth";
import { postQuestion } from "./questions";

const course = `questions-${Date.now().toString(36)}`;
let uid = "";
let email = "";

beforeAll(async () => {
  email = uniqueEmail("asker");
  const user = await adminAuth().createUser({ email, emailVerified: true });
  uid = user.uid;
  await signInWithCustomToken(auth, await adminAuth().createCustomToken(uid));
});

afterAll(async () => {
  await signOut(auth);
});

describe("postQuestion", () => {
  it("pushes the record under a new time-ordered key, with the server's time", async () => {
    const before = Date.now();
    await postQuestion(course, "lesson-1", uid, email, "Why does range stop early?");
    await postQuestion(course, "lesson-1", uid, email, "And why zero?");
    const stored = (await readNode(`questions/${course}/lesson-1`)) as Record<string, Record<string, unknown>>;
    const keys = Object.keys(stored).sort();
    expect(keys).toHaveLength(2);
    expect(keys.map((k) => stored[k].text)).toEqual(["Why does range stop early?", "And why zero?"]);
    for (const key of keys) {
      const { timestamp, ...rest } = stored[key];
      expect(rest).toEqual({ uid, displayName: email, text: stored[key].text, pinned: false, upvotes: 0 });
      expect(typeof timestamp).toBe("number");
      expect(timestamp as number).toBeGreaterThanOrEqual(before - 60_000);
      expect(timestamp as number).toBeLessThanOrEqual(Date.now() + 60_000);
    }
  });

  it("fails when the database refuses the record: another student's uid or address", async () => {
    await expect(postQuestion(course, "lesson-2", "someone-else", email, "Mine?")).rejects.toThrow(/permission/i);
    await expect(postQuestion(course, "lesson-2", uid, "other@example.com", "Mine?")).rejects.toThrow(/permission/i);
    expect(await readNode(`questions/${course}/lesson-2`)).toBeNull();
  });

  it.each([
    ["a course id with a slash", "c/x", "lesson-1"],
    ["a lesson id with a dot", course, "l.1"],
    ["an empty lesson id", course, ""],
  ])("refuses %s with a clear error and writes nothing", async (_case, courseId, lessonId) => {
    await expect(postQuestion(courseId, lessonId, uid, email, "Lost?")).rejects.toThrow(/Cannot file a question under the (course|lesson)/);
    expect(await readNode(`questions/c`)).toBeNull();
    expect(Object.keys((await readNode(`questions/${course}`)) as object)).toEqual(["lesson-1"]);
  });

  it("fails for a signed-out student", async () => {
    await signOut(auth);
    await expect(postQuestion(course, "lesson-3", "anon", "Student", "Anyone there?")).rejects.toThrow(/permission/i);
    expect(await readNode(`questions/${course}/lesson-3`)).toBeNull();
  });
});

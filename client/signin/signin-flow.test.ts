import { describe, expect, it, vi } from "vitest";
import { hasCourseAccess, type StudentAccess } from "./access";
import { uuidV4FromBytes } from "./nonce";
import { createStartSignIn, normaliseEmail } from "./signin-flow";

const RELAY_PAGE = "http://127.0.0.1:5050/auth-relay";

function setup(inHost: boolean) {
  const relayStart = vi.fn(async (_address: string) => undefined);
  const sendSignInLink = vi.fn(async (_address: string, _target: string) => undefined);
  const stored = new Map<string, string>();
  const startSignIn = createStartSignIn({
    inDesktopHost: () => inHost,
    relay: { start: relayStart },
    sendSignInLink,
    storage: { setItem: (key, value) => void stored.set(key, value) },
    relayPageUrl: RELAY_PAGE,
  });
  return { relayStart, sendSignInLink, stored, startSignIn };
}

describe("address normalisation", () => {
  it.each([
    ["ann@example.com", "ann@example.com"],
    ["  Ann.Lee@Example.COM  ", "ann.lee@example.com"],
    ["\tANN@EXAMPLE.COM\n", "ann@example.com"],
  ])("%j is requested as %j", (typed, expected) => {
    expect(normaliseEmail(typed)).toBe(expected);
  });
});

describe("startSignIn", () => {
  it("inside the desktop host runs the relay with the normalised address", async () => {
    const { relayStart, sendSignInLink, stored, startSignIn } = setup(true);
    await startSignIn("  Ann@Example.COM ");
    expect(relayStart).toHaveBeenCalledWith("ann@example.com");
    expect(sendSignInLink).not.toHaveBeenCalled();
    // The relay stores the address itself.
    expect(stored.size).toBe(0);
  });

  it("in a plain browser e-mails a link to the relay page without query and stores the address", async () => {
    const { relayStart, sendSignInLink, stored, startSignIn } = setup(false);
    await startSignIn("  Ann@Example.COM ");
    expect(relayStart).not.toHaveBeenCalled();
    expect(sendSignInLink).toHaveBeenCalledWith("ann@example.com", RELAY_PAGE);
    expect(stored.get("qlm_signin_email")).toBe("ann@example.com");
  });

  it("passes a failed request on and stores nothing", async () => {
    const { sendSignInLink, stored, startSignIn } = setup(false);
    sendSignInLink.mockRejectedValueOnce(new Error("auth/invalid-email"));
    await expect(startSignIn("x@example.com")).rejects.toThrow("auth/invalid-email");
    expect(stored.size).toBe(0);
  });
});

describe("course access rule", () => {
  it.each<{ access: StudentAccess | null; courseId: string; open: boolean }>([
    { access: null, courseId: "c1", open: false },
    { access: {}, courseId: "c1", open: false },
    { access: { enrolled: true }, courseId: "c1", open: false },
    { access: { enrolled: true, courseIds: ["c1", "c2"] }, courseId: "c2", open: true },
    { access: { enrolled: true, courseIds: ["c1"] }, courseId: "c3", open: false },
    { access: { enrolled: true, fullAccess: true }, courseId: "any", open: true },
    { access: { enrolled: true, fullAccess: false, courseIds: [] }, courseId: "c1", open: false },
    { access: { fullAccess: "yes" } as unknown as StudentAccess, courseId: "c1", open: false },
  ])("$access opens $courseId: $open", ({ access, courseId, open }) => {
    expect(hasCourseAccess(access, courseId)).toBe(open);
  });
});

describe("relay nonce", () => {
  it("is a version-4 UUID in its 36-character form", () => {
    const bytes = Uint8Array.from({ length: 16 }, (_, i) => 0xff - i);
    const nonce = uuidV4FromBytes(bytes);
    expect(nonce).toMatch(/^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
    expect(nonce).toBe("fffefdfc-fbfa-49f8-b7f6-f5f4f3f2f1f0");
    expect(uuidV4FromBytes(new Uint8Array(16))).toBe("00000000-0000-4000-8000-000000000000");
  });
});

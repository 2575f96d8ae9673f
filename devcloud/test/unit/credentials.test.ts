import { describe, expect, it } from "vitest";
import { verifyCredential } from "../../credentials.ts";

const NOW = 1_700_000_000_000;
const b64 = (x: unknown) => Buffer.from(JSON.stringify(x)).toString("base64url");
const token = (claims: Record<string, unknown>, alg = "none") => `${b64({ alg, typ: "JWT" })}.${b64(claims)}.`;
const valid = { aud: "demo-qlm", iss: "https://securetoken.google.com/demo-qlm", sub: "student-1", iat: NOW / 1000 - 10, exp: NOW / 1000 + 3600 };

describe("verifyCredential", () => {
  it("accepts the admin SDK's local credential", () => {
    expect(verifyCredential("owner", "demo-qlm", NOW)).toEqual({ ok: true, auth: { admin: true, uid: null, claims: {}, expires: null } });
  });

  it("accepts an unsigned Auth emulator ID token for the project", () => {
    const result = verifyCredential(token(valid), "demo-qlm", NOW);
    expect(result).toMatchObject({ ok: true, auth: { admin: false, uid: "student-1", expires: valid.exp } });
  });

  const refused: [string, unknown, string, string][] = [
    ["an expired token", token({ ...valid, exp: NOW / 1000 - 1 }), "expired_token", "expired"],
    ["a token for another project", token({ ...valid, aud: "other" }), "invalid_token", 'project "other"'],
    ["a signed token", token(valid, "RS256"), "invalid_token", "cannot be checked locally"],
    ["a token without a user", token({ ...valid, sub: undefined }), "invalid_token", "no user"],
    ["a token without expiry", token({ ...valid, exp: undefined }), "invalid_token", "no expiry"],
    ["garbage", "not-a-token", "invalid_token", "Not an ID token"],
    ["a number", 42, "invalid_token", "must be a string"],
  ];
  it.each(refused)("refuses %s", (_name, credential, status, reason) => {
    const result = verifyCredential(credential, "demo-qlm", NOW);
    expect(result.ok).toBe(false);
    if (!result.ok) {
      expect(result.status).toBe(status);
      expect(result.reason).toContain(reason);
    }
  });
});

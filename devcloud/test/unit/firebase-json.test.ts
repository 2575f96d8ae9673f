// firebase-tools reads the emulators' addresses from cloud/firebase.json; they must be the ones
// the local cloud waits on (devcloud/config.ts); the students' clients reach the functions through
// the local cloud's pass-through at FUNCTIONS_PORT.
import { readFileSync } from "node:fs";
import { describe, expect, it } from "vitest";

import { AUTH_PORT, EMULATOR_HUB_PORT, EMULATOR_LOGGING_PORT, FUNCTIONS_EMULATOR_PORT, HOST } from "../../config.ts";

const firebaseJson = JSON.parse(readFileSync(new URL("../../../cloud/firebase.json", import.meta.url), "utf8")) as {
  emulators: Record<string, unknown>;
};

describe("cloud/firebase.json", () => {
  it("puts every emulator where devcloud/config.ts says", () => {
    expect(firebaseJson.emulators).toMatchObject({
      auth: { host: HOST, port: AUTH_PORT },
      functions: { host: HOST, port: FUNCTIONS_EMULATOR_PORT },
      hub: { host: HOST, port: EMULATOR_HUB_PORT },
      logging: { host: HOST, port: EMULATOR_LOGGING_PORT },
    });
  });
});

import { describe, expect, it } from "vitest";
import type { StudentAccess } from "./access";
import { createAuthStore, type SignedInUser } from "./auth-store";
import { deferred, type Deferred } from "../testing/deferred";
import { createFetchStudentAccess } from "./fetch-access";
import { createAuthWatcher, KEEP_DEADLINE_MS, NOT_ENROLLED_MESSAGE, SIGN_IN_FAILED_MESSAGE, type FirstShown, type WatcherAuthPort } from "./watcher";

interface TestUser extends SignedInUser {
  uid: string;
  email: string;
}

const ann: TestUser = { uid: "u-ann", email: "ann@example.com" };
const bob: TestUser = { uid: "u-bob", email: "bob@example.com" };

/** Auth with a manual auth-state stream; sign-out behaves like the SDK's: it reports "no user". */
class FakeAuth implements WatcherAuthPort<TestUser> {
  callback: ((user: TestUser | null) => void) | null = null;
  signOuts = 0;
  signOutFailure: Error | null = null;
  linkPages = new Set<string>();
  linkSignIn: Deferred<unknown> = deferred();
  completed: { address: string; pageUrl: string }[] = [];

  isSignInLink(pageUrl: string) {
    return this.linkPages.has(pageUrl);
  }
  completeLinkSignIn(address: string, pageUrl: string) {
    this.completed.push({ address, pageUrl });
    return this.linkSignIn.promise;
  }
  onAuthStateChanged(callback: (user: TestUser | null) => void) {
    this.callback = callback;
    return () => {
      this.callback = null;
    };
  }
  async signOut() {
    this.signOuts++;
    if (this.signOutFailure) throw this.signOutFailure;
    this.emit(null);
  }
  emit(user: TestUser | null) {
    this.callback?.(user);
  }
}

function setup(options: { pageUrl?: string; stored?: Record<string, string>; firstShown?: FirstShown; pageLeaving?: () => boolean; keepByHand?: boolean } = {}) {
  const auth = new FakeAuth();
  const store = createAuthStore<TestUser>();
  const checks: Deferred<StudentAccess | null>[] = [];
  const stored = new Map(Object.entries(options.stored ?? {}));
  const logs: { message: string; error: unknown }[] = [];
  // The durable copy: on disk at once, or, with keepByHand, when the test says so.
  const keeps: Deferred<void>[] = [];
  let forgets = 0;
  const reconnections = new Set<() => void>();
  const timers: { run: () => void; ms: number; cancelled: boolean }[] = [];
  const watch = createAuthWatcher<TestUser>({
    auth,
    // The real fetchStudentAccess over a callable whose answers the test releases.
    fetchAccess: createFetchStudentAccess<TestUser>({
      getStudentAccess: () => {
        const check = deferred<StudentAccess | null>();
        checks.push(check);
        return check.promise;
      },
      store,
    }),
    store,
    storage: {
      getItem: (key) => stored.get(key) ?? null,
      removeItem: (key) => void stored.delete(key),
    },
    pageUrl: () => options.pageUrl ?? "qlm://localhost/",
    log: (message, error) => void logs.push({ message, error }),
    firstShown: options.firstShown,
    pageLeaving: options.pageLeaving ?? (() => false),
    keepSignIn: () => {
      const kept = deferred<void>();
      keeps.push(kept);
      if (!options.keepByHand) kept.resolve();
      return kept.promise;
    },
    forgetSignIn: async () => void forgets++,
    onConnected: (run) => {
      reconnections.add(run);
      return () => reconnections.delete(run);
    },
    later: (run, ms) => {
      const timer = { run, ms, cancelled: false };
      timers.push(timer);
      return () => void (timer.cancelled = true);
    },
    recheckDelayMs: (attempt) => attempt * 1_000,
  });
  const reconnect = () => [...reconnections].forEach((run) => run());
  /** Fires the recheck timers still pending (not the keep deadlines). */
  const recheckTimers = () => timers.filter((t) => !t.cancelled && t.ms !== KEEP_DEADLINE_MS);
  return { auth, store, checks, stored, logs, watch, keeps, forgets: () => forgets, reconnect, reconnections, recheckTimers };
}


/** Lets promise callbacks run. */
const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

describe("auth-state watcher", () => {
  it("shows the splash while the remembered user is restored, then the sign-in screen for nobody", () => {
    const { auth, store, watch } = setup();
    watch();
    expect(store.authReady()).toBe(false);
    store.setStudentAccess({ enrolled: true });
    auth.emit(null);
    expect(store.authReady()).toBe(true);
    expect(store.currentUser()).toBe(null);
    expect(store.studentAccess()).toBe(null);
  });

  it("admits an enrolled user after the check, with the access record set", async () => {
    const { auth, store, checks, watch } = setup();
    watch();
    store.setAuthError("old message");
    auth.emit(ann);
    expect(store.authReady()).toBe(false);
    expect(store.authError()).toBe(null);
    expect(checks).toHaveLength(1);

    checks[0]!.resolve({ enrolled: true, courseIds: ["c1"] });
    await settle();
    expect(store.studentAccess()).toEqual({ enrolled: true, courseIds: ["c1"] });
    expect(store.currentUser()).toBe(ann);
    expect(store.authReady()).toBe(true);
    expect(auth.signOuts).toBe(0);
  });

  it.each([
    { name: "enrolled false", access: { enrolled: false, fullAccess: true } },
    { name: "enrolled absent", access: { courseIds: ["c1"] } },
    { name: "enrolled as a text", access: { enrolled: "true" } as unknown as StudentAccess },
    { name: "no record", access: null },
  ])("signs out a user whose record has $name and shows the enrollment message", async ({ access }) => {
    const { auth, store, checks, watch } = setup();
    watch();
    auth.emit(ann);
    checks[0]!.resolve(access);
    await settle();
    expect(auth.signOuts).toBe(1);
    expect(store.authError()).toBe(NOT_ENROLLED_MESSAGE);
    expect(store.currentUser()).toBe(null);
    expect(store.authReady()).toBe(true);
  });

  it("keeps the enrollment message and reaches the sign-in screen even when sign-out fails", async () => {
    const { auth, store, checks, logs, watch } = setup();
    watch();
    auth.signOutFailure = new Error("network");
    auth.emit(ann);
    checks[0]!.resolve({ enrolled: false });
    await settle();
    expect(logs).toEqual([{ message: "Sign-out failed:", error: auth.signOutFailure }]);
    expect(store.authError()).toBe(NOT_ENROLLED_MESSAGE);
    expect(store.currentUser()).toBe(null);
    expect(store.authReady()).toBe(true);
  });

  it("logs a refused check, signs out and shows the sign-in failure message", async () => {
    const { auth, store, checks, logs, watch, forgets } = setup();
    watch();
    auth.emit(ann);
    const failure = Object.assign(new Error("Sign in to check your enrollment."), { code: "functions/unauthenticated" });
    checks[0]!.reject(failure);
    await settle();
    expect(logs).toContainEqual({ message: "Auth state handler error:", error: failure });
    expect(auth.signOuts).toBe(1);
    expect(store.authError()).toBe(SIGN_IN_FAILED_MESSAGE);
    expect(store.currentUser()).toBe(null);
    expect(store.authReady()).toBe(true);
    // The library's sign-out took the record; the durable copy goes with it.
    expect(forgets()).toBe(1);
  });

  it("shows a fresh sign-in only once it is kept durably", async () => {
    const { auth, store, checks, keeps, watch } = setup({ keepByHand: true });
    watch();
    auth.emit(ann);
    checks[0]!.resolve({ enrolled: true });
    await settle();
    expect(keeps).toHaveLength(1);
    expect([store.currentUser(), store.authReady()]).toEqual([null, false]);
    keeps[0]!.resolve();
    await settle();
    expect([store.currentUser(), store.authReady()]).toEqual([ann, true]);
  });

  it("a check the cloud did not answer keeps the student, and asks again when the connection is back or after a wait", async () => {
    const { auth, store, checks, logs, watch, reconnect, recheckTimers, reconnections } = setup();
    watch();
    auth.emit(ann);
    const offline = Object.assign(new Error("internal"), { code: "functions/internal" });
    checks[0]!.reject(offline);
    await settle();
    expect(logs).toContainEqual({ message: "Auth state handler error:", error: offline });
    expect(auth.signOuts).toBe(0);
    expect([store.currentUser(), store.authReady(), store.accessUnanswered(), store.authError()]).toEqual([ann, true, true, null]);
    expect(recheckTimers().map((t) => t.ms)).toEqual([1_000]);

    // The connection comes back: asked again at once, the timer dropped.
    reconnect();
    expect(checks).toHaveLength(2);
    expect(recheckTimers()).toEqual([]);
    checks[1]!.reject(offline);
    await settle();
    // Still no answer: the next wait is longer.
    expect(recheckTimers().map((t) => t.ms)).toEqual([2_000]);
    recheckTimers()[0]!.run();
    checks[2]!.resolve({ enrolled: true, courseIds: ["c1"] });
    await settle();
    expect([store.accessUnanswered(), store.studentAccess()]).toEqual([false, { enrolled: true, courseIds: ["c1"] }]);
    expect([reconnections.size, recheckTimers().length]).toEqual([0, 0]);
  });

  it("a recheck that finds the student no longer enrolled signs them out", async () => {
    const { auth, store, checks, watch, reconnect } = setup();
    watch();
    auth.emit(ann);
    checks[0]!.reject(new TypeError("Load failed"));
    await settle();
    reconnect();
    checks[1]!.resolve({ enrolled: false });
    await settle();
    expect(auth.signOuts).toBe(1);
    expect([store.currentUser(), store.authError()]).toEqual([null, NOT_ENROLLED_MESSAGE]);
  });

  it("a new auth change ends the rechecks of the one before", async () => {
    const { auth, checks, watch, reconnections, recheckTimers } = setup();
    watch();
    auth.emit(ann);
    checks[0]!.reject(new TypeError("Load failed"));
    await settle();
    auth.emit(null);
    expect([reconnections.size, recheckTimers().length]).toEqual([0, 0]);
  });

  // A reload or a navigation cancels the page's loads, the check's among them: the student the
  // page showed stays signed in and stored for the next page to check.
  it.each([
    { name: "a restored student shown at once", firstShown: { uid: ann.uid } as FirstShown },
    { name: "a student behind the splash", firstShown: undefined },
  ])("a check that fails while the page is being left signs nobody out: $name", async ({ firstShown }) => {
    let leaving = false;
    const { auth, store, checks, logs, watch } = setup({ firstShown, pageLeaving: () => leaving });
    watch();
    if (firstShown) store.setCurrentUser(ann);
    auth.emit(ann);
    leaving = true;
    const failure = new TypeError("Importing a module script failed.");
    checks[0]!.reject(failure);
    await settle();
    expect(logs).toContainEqual({ message: "Auth state handler error:", error: failure });
    expect(auth.signOuts).toBe(0);
    expect(store.authError()).toBe(null);
  });

  // Two auth changes whose checks overlap: whatever order the checks finish in, the state is
  // that of the later change, and the earlier check signs nobody out.
  it.each([
    {
      name: "a newer enrolled user, older check finishing last as not enrolled",
      second: bob,
      settle: (checks: Deferred<StudentAccess | null>[]) => {
        checks[1]!.resolve({ enrolled: true, fullAccess: true });
        checks[0]!.resolve({ enrolled: false });
      },
      user: bob,
      access: { enrolled: true, fullAccess: true },
      error: null,
    },
    {
      name: "a newer enrolled user, older check finishing last as enrolled",
      second: bob,
      settle: (checks: Deferred<StudentAccess | null>[]) => {
        checks[1]!.resolve({ enrolled: true, courseIds: ["b"] });
        checks[0]!.resolve({ enrolled: true, courseIds: ["a"] });
      },
      user: bob,
      access: { enrolled: true, courseIds: ["b"] },
      error: null,
    },
    {
      name: "a newer enrolled user, older check throwing last",
      second: bob,
      settle: (checks: Deferred<StudentAccess | null>[]) => {
        checks[1]!.resolve({ enrolled: true });
        checks[0]!.reject(new Error("late failure"));
      },
      user: bob,
      access: { enrolled: true },
      error: null,
    },
    {
      name: "a sign-out, older check finishing as enrolled",
      second: null,
      settle: (checks: Deferred<StudentAccess | null>[]) => {
        checks[0]!.resolve({ enrolled: true });
      },
      user: null,
      access: null,
      error: null,
    },
    {
      name: "a newer user not enrolled, older check finishing last as enrolled",
      second: bob,
      settle: (checks: Deferred<StudentAccess | null>[]) => {
        checks[1]!.resolve({ enrolled: false });
        checks[0]!.resolve({ enrolled: true });
      },
      user: null,
      access: null,
      error: NOT_ENROLLED_MESSAGE,
    },
  ])("the latest change wins: $name", async (scenario) => {
    const { auth, store, checks, watch } = setup();
    watch();
    auth.emit(ann);
    auth.emit(scenario.second);
    scenario.settle(checks);
    await settle();
    await settle();
    expect(store.currentUser()).toBe(scenario.user);
    expect(store.studentAccess()).toEqual(scenario.access);
    expect(store.authError()).toBe(scenario.error);
    expect(store.authReady()).toBe(true);
    // Only a not-enrolled verdict on the latest change signs out.
    expect(auth.signOuts).toBe(scenario.error ? 1 : 0);
  });

  it("turns authReady false at every change so the view tree is rebuilt", async () => {
    const { auth, store, checks, watch } = setup();
    watch();
    const epochs = [store.authEpoch()];
    auth.emit(null);
    epochs.push(store.authEpoch());
    auth.emit(ann);
    checks[0]!.resolve({ enrolled: true });
    await settle();
    epochs.push(store.authEpoch());
    auth.emit(null);
    epochs.push(store.authEpoch());
    expect(epochs).toEqual([0, 1, 2, 3]);
  });
});

describe("e-mail link completion at start", () => {
  const link = "qlm://localhost/?mode=signIn&oobCode=abc&apiKey=k";

  it("completes the sign-in with the stored address and forgets the address", async () => {
    const { auth, stored, watch } = setup({ pageUrl: link, stored: { qlm_signin_email: "ann@example.com" } });
    auth.linkPages.add(link);
    watch();
    expect(auth.completed).toEqual([{ address: "ann@example.com", pageUrl: link }]);
    expect(auth.callback).not.toBe(null);
    auth.linkSignIn.resolve({});
    await settle();
    expect(stored.has("qlm_signin_email")).toBe(false);
  });

  it("logs a failed completion and keeps the stored address", async () => {
    const { auth, stored, logs, watch } = setup({ pageUrl: link, stored: { qlm_signin_email: "ann@example.com" } });
    auth.linkPages.add(link);
    watch();
    const failure = new Error("auth/invalid-action-code");
    auth.linkSignIn.reject(failure);
    await settle();
    expect(logs).toEqual([{ message: "Email link sign-in failed:", error: failure }]);
    expect(stored.get("qlm_signin_email")).toBe("ann@example.com");
  });

  it.each<{ name: string; isLink: boolean; stored: Record<string, string> }>([
    { name: "a link page without a stored address", isLink: true, stored: {} },
    { name: "a stored address on a plain page", isLink: false, stored: { qlm_signin_email: "ann@example.com" } },
  ])("does nothing for $name", ({ isLink, stored }) => {
    const { auth, watch } = setup({ pageUrl: link, stored });
    if (isLink) auth.linkPages.add(link);
    watch();
    expect(auth.completed).toEqual([]);
    expect(auth.callback).not.toBe(null);
  });

  describe("confirming what the first frame showed from storage", () => {
    /** The state main.tsx sets before the first frame, then the watcher with what that frame showed. */
    function shown(firstShown: FirstShown) {
      const setUp = setup({ firstShown });
      const { store } = setUp;
      if (firstShown) store.setCurrentUser({ uid: firstShown.uid, email: "ann@example.com" } as TestUser);
      store.setAuthReady(true);
      const epoch = store.authEpoch();
      setUp.watch();
      return { ...setUp, rebuilt: () => store.authEpoch() !== epoch };
    }

    it("keeps the sign-in screen, unbuilt, when the library restores nobody, and forgets no copy it could not read", () => {
      const { auth, store, rebuilt, forgets } = shown(null);
      auth.emit(null);
      expect(store.authReady()).toBe(true);
      expect(store.currentUser()).toBe(null);
      expect(rebuilt()).toBe(false);
      expect(forgets()).toBe(0);
    });

    it("keeps the lobby while the stored student's enrollment is checked, then admits them in place", async () => {
      const { auth, store, checks, rebuilt } = shown({ uid: ann.uid });
      auth.emit(ann);
      expect(store.authReady()).toBe(true);
      expect(store.studentAccess()).toBe(null);
      checks[0].resolve({ enrolled: true, fullAccess: true });
      await settle();
      expect(store.currentUser()).toBe(ann);
      expect(store.studentAccess()).toEqual({ enrolled: true, fullAccess: true });
      expect(rebuilt()).toBe(false);
    });

    it("keeps a stored student in place when the check gets no answer (an offline start)", async () => {
      const { auth, store, checks, rebuilt, keeps } = shown({ uid: ann.uid });
      auth.emit(ann);
      checks[0].reject(Object.assign(new Error("internal"), { code: "functions/internal" }));
      await settle();
      expect(rebuilt()).toBe(false);
      expect(auth.signOuts).toBe(0);
      expect([store.currentUser(), store.authReady(), store.accessUnanswered()]).toEqual([ann, true, true]);
      // Shown already: kept durably in the background.
      expect(keeps).toHaveLength(1);
    });

    it.each([
      ["not enrolled", (check: Deferred<StudentAccess | null>) => check.resolve({ enrolled: false }), NOT_ENROLLED_MESSAGE],
      ["a refused check", (check: Deferred<StudentAccess | null>) => check.reject(Object.assign(new Error("disabled"), { code: "auth/user-disabled" })), SIGN_IN_FAILED_MESSAGE],
    ])("signs a stored student out through the splash on %s", async (_case, answer, message) => {
      const { auth, store, checks, rebuilt } = shown({ uid: ann.uid });
      auth.emit(ann);
      answer(checks[0]);
      await settle();
      expect(rebuilt()).toBe(true);
      expect(auth.signOuts).toBe(1);
      expect(store.currentUser()).toBe(null);
      expect(store.authError()).toBe(message);
      expect(store.authReady()).toBe(true);
    });

    it.each<[string, FirstShown, TestUser | null]>([
      ["a stored student the library cannot restore", { uid: ann.uid }, null],
      ["a different student than the one stored", { uid: ann.uid }, bob],
      ["a student where the sign-in screen was shown", null, ann],
    ])("rebuilds through the splash for %s", (_case, firstShown, restored) => {
      const { auth, store, rebuilt } = shown(firstShown);
      auth.emit(restored);
      expect(rebuilt()).toBe(true);
      if (restored) expect(store.authReady()).toBe(false);
      else expect(store.currentUser()).toBe(null);
    });

    it("confirms only the first change: a later sign-in passes through the splash", async () => {
      const { auth, store, checks } = shown(null);
      auth.emit(null);
      const epoch = store.authEpoch();
      auth.emit(ann);
      expect(store.authReady()).toBe(false);
      expect(store.authEpoch()).toBe(epoch + 1);
      checks[0].resolve({ enrolled: true });
      await settle();
      expect(store.currentUser()).toBe(ann);
    });
  });
});

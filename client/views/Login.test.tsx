// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { cleanup, fireEvent, render, screen } from "@solidjs/testing-library";
import { authStore } from "../signin/auth-store";
import { deferred, type Deferred } from "../testing/deferred";
import Login from "./Login";

// The real submit flow (normalisation, relay or browser choice) over a fake relay, so the test
// sees both what is requested and what the screen shows.
const relay = vi.hoisted(() => ({
  requests: [] as string[],
  next: null as null | (() => Promise<void>),
}));

vi.mock("../signin/signin", async () => {
  const flow = await import("../signin/signin-flow");
  return {
    startSignIn: flow.createStartSignIn({
      inDesktopHost: () => true,
      relay: {
        start: (address: string) => {
          relay.requests.push(address);
          return relay.next ? relay.next() : Promise.resolve();
        },
      },
      sendSignInLink: () => Promise.reject(new Error("not in a plain browser")),
      storage: { setItem: () => undefined },
      relayPageUrl: "http://127.0.0.1:5050/auth-relay",
    }),
  };
});


const input = () => screen.getByPlaceholderText("you@example.com") as HTMLInputElement;
const submitButton = () => screen.getByRole("button", { name: /Send Sign-In Link|Sending…/ }) as HTMLButtonElement;
const type = (text: string) => fireEvent.input(input(), { target: { value: text } });
const flush = () => new Promise((resolve) => setTimeout(resolve, 0));

let pending: Deferred<void> | null;

beforeEach(() => {
  relay.requests = [];
  pending = null;
  relay.next = null;
  authStore.setAuthError(null);
  authStore.setRelayStatus(null);
});

afterEach(cleanup);

function holdRequests() {
  pending = deferred();
  relay.next = () => pending!.promise;
}

describe("sign-in screen", () => {
  it("shows the brand and the form", () => {
    render(() => <Login />);
    expect(screen.getByText("Quillmont")).toBeTruthy();
    expect(screen.getByText("Student Portal")).toBeTruthy();
    expect(screen.getByRole("heading", { name: "Sign in" })).toBeTruthy();
    expect(screen.getByText("No password needed — we'll email you a link.")).toBeTruthy();
    expect(input().type).toBe("email");
    expect(input().required).toBe(true);
    expect(submitButton().textContent).toBe("Send Sign-In Link");
    expect(screen.queryByRole("alert")).toBe(null);
  });

  it("requests the normalised address but shows it on the card as typed", async () => {
    render(() => <Login />);
    type("Ann.Lee@Example.COM");
    fireEvent.click(submitButton());
    await flush();

    expect(relay.requests).toEqual(["ann.lee@example.com"]);
    expect(screen.getByText("Check your email")).toBeTruthy();
    const card = screen.getByText("Check your email").parentElement!;
    expect(card.textContent).toContain("Click the link sent to Ann.Lee@Example.COM — you'll be signed in automatically.");
    expect(screen.getByText("Ann.Lee@Example.COM").tagName).toBe("STRONG");
  });

  it("disables the button while sending, so a second press sends nothing", async () => {
    holdRequests();
    render(() => <Login />);
    type("ann@example.com");
    fireEvent.click(submitButton());
    await flush();

    expect(submitButton().disabled).toBe(true);
    expect(submitButton().textContent).toBe("Sending…");
    fireEvent.click(submitButton());
    fireEvent.submit(input().form!);
    await flush();
    expect(relay.requests).toEqual(["ann@example.com"]);

    pending!.resolve();
    await flush();
    expect(screen.getByText("Check your email")).toBeTruthy();
  });

  it.each([
    { name: "an error", failure: new Error("Send email timed out after 15s"), shown: "Send email timed out after 15s" },
    { name: "a non-error value", failure: "refused", shown: "Something went wrong." },
  ])("stays on the form and shows the message of $name", async ({ failure, shown }) => {
    holdRequests();
    render(() => <Login />);
    type("ann@example.com");
    fireEvent.click(submitButton());
    pending!.reject(failure);
    await flush();

    expect(screen.getByRole("alert").textContent).toBe(shown);
    expect(submitButton().disabled).toBe(false);
    expect(submitButton().textContent).toBe("Send Sign-In Link");
    expect(screen.queryByText("Check your email")).toBe(null);
  });

  it.each(["", "not-an-address"])("lets the form's own validation refuse %j", async (typed) => {
    render(() => <Login />);
    type(typed);
    fireEvent.click(submitButton());
    await flush();
    expect(relay.requests).toEqual([]);
    expect(screen.queryByText("Check your email")).toBe(null);
  });

  it.each([
    { status: "waiting" as const, line: "Waiting for sign-in from browser..." },
    { status: "signing-in" as const, line: "Completing sign-in..." },
    { status: "error" as const, line: "Sign-in failed. Please try again." },
  ])("shows the $status status line on the card", async ({ status, line }) => {
    render(() => <Login />);
    type("ann@example.com");
    fireEvent.click(submitButton());
    await flush();
    authStore.setRelayStatus(status);
    expect(screen.getByText(line)).toBeTruthy();
    const others = ["Waiting for sign-in from browser...", "Completing sign-in...", "Sign-in failed. Please try again."];
    for (const other of others.filter((text) => text !== line)) expect(screen.queryByText(other)).toBe(null);
  });

  it('"Use a different email" brings back an empty form without an error', async () => {
    render(() => <Login />);
    type("ann@example.com");
    fireEvent.click(submitButton());
    await flush();
    fireEvent.click(screen.getByRole("button", { name: "Use a different email" }));

    expect(screen.queryByText("Check your email")).toBe(null);
    expect(input().value).toBe("");
    expect(screen.queryByRole("alert")).toBe(null);
  });

  it("returns from the card to the form when authError is set, and clears it at the next submit", async () => {
    render(() => <Login />);
    type("ann@example.com");
    fireEvent.click(submitButton());
    await flush();
    expect(screen.getByText("Check your email")).toBeTruthy();

    const message = "No enrollment found for this email. Please use the email address you purchased with.";
    authStore.setAuthError(message);
    expect(screen.queryByText("Check your email")).toBe(null);
    expect(screen.getByRole("alert").textContent).toBe(message);

    holdRequests();
    fireEvent.click(submitButton());
    await flush();
    expect(authStore.authError()).toBe(null);
    expect(screen.queryByRole("alert")).toBe(null);
  });

  it("shows an authError that was set before the screen was built", () => {
    authStore.setAuthError("Sign-in failed. Please try again.");
    render(() => <Login />);
    expect(screen.getByRole("alert").textContent).toBe("Sign-in failed. Please try again.");
  });
});

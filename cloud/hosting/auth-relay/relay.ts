// The sign-in relay page, opened from the link QLM Student e-mails to a student.
//
// It completes Firebase's e-mail-link sign-in here, in the student's browser, which proves
// that the student holds the address. For a link that carries a `nonce` (sent by the desktop
// app), it then asks the server to hand a custom token to the app waiting on that nonce and
// signs the browser out again; for a link without one (the plain web client) the browser
// simply stays signed in.

import { initializeApp } from "firebase/app";
import {
  browserLocalPersistence,
  connectAuthEmulator,
  indexedDBLocalPersistence,
  initializeAuth,
  isSignInWithEmailLink,
  signInWithEmailLink,
  signOut,
  type Auth,
} from "firebase/auth";
import { connectFunctionsEmulator, getFunctions, httpsCallable, type Functions } from "firebase/functions";

import { addressWithoutSignInCode, readRelayLink } from "./relay-link.ts";
import type { RelayPageSettings } from "./settings.ts";

declare const __RELAY_SETTINGS__: RelayPageSettings;

// Where the web client keeps the address of a pending browser sign-in (same site origin).
const STORED_EMAIL_KEY = "qlm_signin_email";

type PageState = "working" | "asking" | "done" | "error" | "idle";

const statusView = document.getElementById("status") as HTMLElement;
const detailView = document.getElementById("detail") as HTMLElement;
const emailForm = document.getElementById("email-form") as HTMLFormElement;
const emailInput = document.getElementById("email-input") as HTMLInputElement;

function show(state: PageState, status: string, detail = ""): void {
  document.body.dataset.state = state;
  statusView.textContent = status;
  detailView.textContent = detail;
  emailForm.hidden = state !== "asking";
}

function connect(): { auth: Auth; functions: Functions } {
  const settings = __RELAY_SETTINGS__;
  const app = initializeApp(settings.firebase);
  // No popup/redirect resolver: this page never opens the provider's frames.
  const auth = initializeAuth(app, { persistence: [indexedDBLocalPersistence, browserLocalPersistence] });
  const functions = getFunctions(app, settings.functionsRegion);
  if (settings.emulators) {
    connectAuthEmulator(auth, settings.emulators.authUrl, { disableWarnings: true });
    connectFunctionsEmulator(functions, settings.emulators.functionsHost, settings.emulators.functionsPort);
  }
  return { auth, functions };
}

function askForEmail(): Promise<string> {
  show("asking", "Confirm your e-mail address", "Enter the address this sign-in link was sent to.");
  emailInput.focus();
  return new Promise((resolve) => {
    emailForm.addEventListener("submit", function onSubmit(event) {
      event.preventDefault();
      const email = emailInput.value.trim().toLowerCase();
      if (email === "") return;
      emailForm.removeEventListener("submit", onSubmit);
      resolve(email);
    });
  });
}

function errorCode(error: unknown): string {
  return typeof error === "object" && error !== null && "code" in error ? String(error.code) : "";
}

function errorMessage(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

function linkFailureText(error: unknown, email: string): string {
  switch (errorCode(error)) {
    case "auth/invalid-action-code":
    case "auth/expired-action-code":
      return "This sign-in link has expired or was already used. Request a new link from QLM Student.";
    case "auth/invalid-email":
      return `This sign-in link was not sent to ${email}. Open the link from the e-mail it was sent to, or request a new one.`;
    case "auth/network-request-failed":
      return "The sign-in service could not be reached. Check your connection and reload this page.";
    default:
      return `Sign-in failed: ${errorMessage(error)}`;
  }
}

// Callable errors carry the server's own explanation for refusals; other failures do not.
function handOverFailureText(error: unknown): string {
  const code = errorCode(error);
  const refusal = ["functions/permission-denied", "functions/failed-precondition", "functions/invalid-argument", "functions/unauthenticated"];
  return refusal.includes(code) ? errorMessage(error) : "The sign-in service did not answer. Reload this page to try again.";
}

async function run(): Promise<void> {
  const pageUrl = window.location.href;
  const { auth, functions } = connect();
  if (!isSignInWithEmailLink(auth, pageUrl)) {
    show("idle", "Nothing to sign in here", "This page completes a sign-in from the link QLM Student e-mails you. Open that link again.");
    return;
  }

  const link = readRelayLink(pageUrl);
  const email = link.email ?? window.localStorage.getItem(STORED_EMAIL_KEY) ?? (await askForEmail());

  show("working", "Signing you in…");
  try {
    await signInWithEmailLink(auth, email, pageUrl);
  } catch (error) {
    show("error", "Sign-in failed", linkFailureText(error, email));
    return;
  }
  // The code is used up; keep it out of the address bar and the history.
  window.history.replaceState(null, "", addressWithoutSignInCode(pageUrl));

  if (link.nonce === null) {
    window.localStorage.removeItem(STORED_EMAIL_KEY);
    show("done", "You're signed in", `Signed in as ${auth.currentUser?.email ?? email}. You can close this tab.`);
    return;
  }

  show("working", "Handing your sign-in to QLM Student…");
  try {
    await httpsCallable(functions, "completeRelaySignIn")({ nonce: link.nonce, email });
    show("done", "You're signed in", "Return to QLM Student: it continues on its own. You can close this tab.");
  } catch (error) {
    show("error", "Your sign-in could not be handed to QLM Student", handOverFailureText(error));
  } finally {
    // The browser only borrowed this sign-in to prove the address.
    await signOut(auth).catch(() => undefined);
  }
}

run().catch((error: unknown) => show("error", "Sign-in failed", errorMessage(error)));

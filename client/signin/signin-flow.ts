// The sign-in screen's submit: normalise the address, then the relay sign-in inside the desktop
// host or Firebase's own e-mail-link sign-in in a plain browser.
import type { RelaySignIn } from "./relay";
import { SIGNIN_EMAIL_STORAGE_KEY } from "./stored-address";

/** Trims surrounding white space and lowercases. */
export function normaliseEmail(address: string): string {
  return address.trim().toLowerCase();
}

export interface SignInFlowDeps {
  inDesktopHost(): boolean;
  relay: Pick<RelaySignIn, "start">;
  /** E-mails a sign-in link leading to `targetUrl`. */
  sendSignInLink(address: string, targetUrl: string): Promise<void>;
  storage: Pick<Storage, "setItem">;
  relayPageUrl: string;
}

export function createStartSignIn(deps: SignInFlowDeps): (address: string) => Promise<void> {
  return async (typed: string) => {
    const address = normaliseEmail(typed);
    if (deps.inDesktopHost()) {
      await deps.relay.start(address);
      return;
    }
    // In a plain browser the link completes the sign-in itself; no relay status is shown.
    await deps.sendSignInLink(address, deps.relayPageUrl);
    deps.storage.setItem(SIGNIN_EMAIL_STORAGE_KEY, address);
  };
}

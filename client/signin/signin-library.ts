// The sign-in library bound to the page's Authentication handle: loaded on its own, after the
// first frame (signin.ts), so the first frame never waits for it.
import {
  isSignInWithEmailLink,
  onAuthStateChanged,
  sendSignInLinkToEmail,
  signInWithCustomToken,
  signInWithEmailLink,
  signOut,
  type User,
} from "firebase/auth";
import { auth } from "../data/auth";

export const signInLibrary = {
  isSignInLink: (pageUrl: string) => isSignInWithEmailLink(auth, pageUrl),
  completeLinkSignIn: (address: string, pageUrl: string) => signInWithEmailLink(auth, address, pageUrl),
  onAuthStateChanged: (callback: (user: User | null) => void) => onAuthStateChanged(auth, callback),
  signOut: () => signOut(auth),
  sendSignInLink: (address: string, targetUrl: string) =>
    sendSignInLinkToEmail(auth, address, { url: targetUrl, handleCodeInApp: true }),
  signInWithCustomToken: (token: string) => signInWithCustomToken(auth, token),
};

export type SignInLibrary = typeof signInLibrary;

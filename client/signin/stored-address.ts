// The address of a pending e-mail sign-in, kept in local storage between asking for the link
// and completing the sign-in: written by both sign-in flows, read and removed by the watcher.
export const SIGNIN_EMAIL_STORAGE_KEY = "qlm_signin_email";

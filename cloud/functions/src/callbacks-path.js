// Where the sign-in relay hands a custom token to the desktop client: the Realtime Database node
// `auth_callbacks/{nonce}`. The functions and the desktop client both take the name from here;
// the file imports nothing, so the client's bundle gets the name and nothing else of the functions.
export const AUTH_CALLBACKS_PATH = "auth_callbacks";

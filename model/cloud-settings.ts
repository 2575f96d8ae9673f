// The Firebase project settings the build compiles into the client: the build chooses them
// (tools/vite/cloud-settings.ts) and the page reads them (client/data/firebase.ts).

export interface FirebaseWebSettings {
  apiKey: string;
  authDomain: string;
  databaseURL: string;
  projectId: string;
  storageBucket: string;
  messagingSenderId: string;
  appId: string;
}

export interface EmulatorHosts {
  /** Full origin, as `connectAuthEmulator` takes it. */
  authUrl: string;
  firestore: { host: string; port: number };
  database: { host: string; port: number };
  functions: { host: string; port: number };
  storage: { host: string; port: number };
}

export interface CloudSettings {
  flavour: "local" | "production";
  firebase: FirebaseWebSettings;
  /** The course web site; the sign-in relay page lives at `/auth-relay` on it. */
  siteUrl: string;
  /** Present only in the local build. */
  emulators: EmulatorHosts | null;
}

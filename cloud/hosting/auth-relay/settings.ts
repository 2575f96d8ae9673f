// Settings compiled into the relay page by build-relay.ts.

export interface RelayPageSettings {
  /** The Firebase project's web settings. */
  firebase: {
    apiKey: string;
    authDomain: string;
    projectId: string;
    appId?: string;
    messagingSenderId?: string;
    storageBucket?: string;
  };
  /** Where the callable functions run. */
  functionsRegion: string;
  /** Local build only: the emulators the page talks to instead of the real services. */
  emulators?: {
    authUrl: string;
    functionsHost: string;
    functionsPort: number;
  };
}

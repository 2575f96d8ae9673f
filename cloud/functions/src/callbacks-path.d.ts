// Types of callbacks-path.js for the client and the TypeScript tests.

export declare const AUTH_CALLBACKS_PATH: string;

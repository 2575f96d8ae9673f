// Types of relay.js for the TypeScript tests that exercise it.

export declare const EMAIL_LINK_PROVIDER: string;
export declare const MAX_SIGN_IN_AGE_SECONDS: number;
export declare const NOT_PENDING_MESSAGE: string;

export declare class RelayRefusal extends Error {
  constructor(code: string, message: string);
  code: string;
}

export declare function checkRelayRequest(auth: unknown, data: unknown, nowSeconds: number): { uid: string; nonce: string };
export declare function completePendingCallback(current: unknown, customToken: string): { status: "complete"; token: string } | undefined;
export declare function isPendingCallback(value: unknown): boolean;

// Errors in the shape Firestore's REST API reports them, so the SDK maps each
// one to the same error code it would get from the real service.

export type FirestoreCode =
  | "INVALID_ARGUMENT"
  | "NOT_FOUND"
  | "ALREADY_EXISTS"
  | "FAILED_PRECONDITION"
  | "UNIMPLEMENTED"
  | "INTERNAL"
  | "UNAUTHENTICATED"
  | "PERMISSION_DENIED";

const HTTP_STATUS: Record<FirestoreCode, number> = {
  INVALID_ARGUMENT: 400,
  FAILED_PRECONDITION: 400,
  UNAUTHENTICATED: 401,
  PERMISSION_DENIED: 403,
  NOT_FOUND: 404,
  ALREADY_EXISTS: 409,
  INTERNAL: 500,
  UNIMPLEMENTED: 501,
};

export class FirestoreError extends Error {
  constructor(
    readonly code: FirestoreCode,
    message: string,
  ) {
    super(message);
    this.name = "FirestoreError";
  }

  get httpStatus(): number {
    return HTTP_STATUS[this.code];
  }

  toBody(): { error: { code: number; message: string; status: FirestoreCode } } {
    return { error: { code: this.httpStatus, message: this.message, status: this.code } };
  }
}

export function invalidArgument(message: string): FirestoreError {
  return new FirestoreError("INVALID_ARGUMENT", message);
}

export function unimplemented(message: string): FirestoreError {
  return new FirestoreError("UNIMPLEMENTED", message);
}

/** A request the security rules refuse, in the real service's words; the SDK reports permission-denied. */
export function permissionDenied(): FirestoreError {
  return new FirestoreError("PERMISSION_DENIED", "Missing or insufficient permissions.");
}

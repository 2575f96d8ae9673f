// A request the database refuses: the status goes back to the SDK (or as an
// HTTP status for the REST endpoints) together with a readable reason.

export class DatabaseError extends Error {
  constructor(
    /** The status word the WebSocket protocol reports, such as "invalid_request". */
    readonly status: string,
    message: string,
    readonly httpStatus = 400,
  ) {
    super(message);
    this.name = "DatabaseError";
  }
}

export function badRequest(message: string): DatabaseError {
  return new DatabaseError("invalid_request", message, 400);
}

/** A transaction's write whose premise no longer holds: the node changed since the client read it. */
export function staleData(where: string): DatabaseError {
  return new DatabaseError("datastale", `${where}: the stored value no longer matches the value the transaction read`, 412);
}

/** A request the security rules refuse; the SDK reports it as PERMISSION_DENIED. */
export function permissionDenied(): DatabaseError {
  return new DatabaseError("permission_denied", "Permission denied", 401);
}

// The database's REST endpoints (GET/PUT/PATCH/POST/DELETE /<path>.json) for
// tools, tests and other writers, independent of HTTP plumbing. A request with
// the credential "owner" is the server's; any other is judged by the rules.

import { verifyCredential } from "../credentials.ts";
import type { Database } from "./database.ts";
import { DatabaseError, permissionDenied } from "./errors.ts";
import { parsePath } from "./path.ts";
import type { PushIdGenerator } from "./pushid.ts";
import { type Caller, client, DatabaseRules, SERVER } from "./rules.ts";
import { type Json, toExportJson } from "./tree.ts";

export interface RestRequest {
  method: string;
  /** URL path, still percent-encoded. */
  path: string;
  query: URLSearchParams;
  /** The bearer token of the Authorization header, if any. */
  bearer: string | null;
  body: string;
}

export interface RestResponse {
  status: number;
  /** JSON text, or empty for 204. */
  body: string;
}

export interface RestContext {
  database: Database;
  projectId: string;
  pushIds: PushIdGenerator;
  now(): number;
}

const RULES_PATH = "/.settings/rules.json";

function json(status: number, value: unknown, pretty = false): RestResponse {
  return { status, body: JSON.stringify(value, null, pretty ? 2 : undefined) ?? "null" };
}

function error(status: number, message: string): RestResponse {
  return json(status, { error: message });
}

export function handleRest(ctx: RestContext, req: RestRequest): RestResponse {
  try {
    return route(ctx, req);
  } catch (err) {
    if (err instanceof DatabaseError) return error(err.httpStatus, err.message);
    return error(500, `Internal error: ${(err as Error)?.message ?? String(err)}`);
  }
}

function route(ctx: RestContext, req: RestRequest): RestResponse {
  const credential = req.query.get("auth") ?? req.query.get("access_token") ?? req.bearer;
  let caller: Caller = client(null);
  if (credential) {
    const result = verifyCredential(credential, ctx.projectId, ctx.now());
    if (!result.ok) return error(401, result.reason);
    const { admin, uid, claims } = result.auth;
    const firebase = claims.firebase as { sign_in_provider?: unknown } | undefined;
    caller = admin
      ? SERVER
      : client({ uid: uid!, provider: typeof firebase?.sign_in_provider === "string" ? firebase.sign_in_provider : null, token: claims });
  }
  if (req.path === RULES_PATH) return rules(ctx, req, caller);
  if (!req.path.endsWith(".json"))
    return error(404, `Unknown path ${req.path}: REST paths end in .json, for example /sessions/c1.json`);
  let decoded: string;
  try {
    decoded = decodeURIComponent(req.path.slice(0, -".json".length));
  } catch {
    return error(400, `Invalid percent-encoding in ${req.path}`);
  }
  const path = parsePath(decoded);
  const silent = req.query.get("print") === "silent";
  const pretty = req.query.get("print") === "pretty";
  const answer = (value: Json) => (silent ? { status: 204, body: "" } : json(200, toExportJson(value), pretty));

  switch (req.method) {
    case "GET": {
      const value = ctx.database.read(path, caller);
      if (req.query.get("shallow") === "true" && value !== null && typeof value === "object")
        return json(200, Object.fromEntries(Object.keys(value).map((k) => [k, true])), pretty);
      return json(200, toExportJson(value), pretty);
    }
    case "PUT":
      return answer(ctx.database.write(path, parseBody(req.body), caller));
    case "PATCH":
      return answer(ctx.database.merge(path, parseBody(req.body), caller));
    case "POST": {
      const name = ctx.pushIds.next(ctx.now());
      ctx.database.write([...path, name], parseBody(req.body), caller);
      return silent ? { status: 204, body: "" } : json(200, { name });
    }
    case "DELETE":
      ctx.database.write(path, null, caller);
      return silent ? { status: 204, body: "" } : json(200, null);
    default:
      return error(405, `Method ${req.method} is not supported; use GET, PUT, PATCH, POST or DELETE`);
  }
}

function parseBody(text: string): unknown {
  try {
    return JSON.parse(text);
  } catch {
    throw new DatabaseError("invalid_request", "Invalid data; couldn't parse JSON object, array, or value.", 400);
  }
}

/** The namespace's rules: read and replaced by the server only, as in the real service. */
function rules(ctx: RestContext, req: RestRequest, caller: Caller): RestResponse {
  if (req.method !== "GET" && req.method !== "PUT") return error(405, `Method ${req.method} is not supported for ${RULES_PATH}`);
  if (!caller.server) throw permissionDenied();
  if (req.method === "GET") return { status: 200, body: ctx.database.rules.text };
  try {
    ctx.database.rules = DatabaseRules.parse(req.body);
  } catch (err) {
    return error(400, (err as Error).message);
  }
  return json(200, { status: "ok" });
}

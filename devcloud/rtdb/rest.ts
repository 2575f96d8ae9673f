// The database's REST endpoints (GET/PUT/PATCH/POST/DELETE /<path>.json) for
// tools, tests and other writers, independent of HTTP plumbing.

import { verifyCredential } from "./auth.ts";
import type { Database } from "./database.ts";
import { DatabaseError } from "./errors.ts";
import { parsePath } from "./path.ts";
import type { PushIdGenerator } from "./pushid.ts";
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
  /** Rules are stored so tools can read them back; this service never enforces them. */
  rules: { text: string };
}

const RULES_PATH = "/.settings/rules.json";
export const DEFAULT_RULES = '{\n  "rules": {\n    ".read": true,\n    ".write": true\n  }\n}\n';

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
  if (credential) {
    const result = verifyCredential(credential, ctx.projectId, ctx.now());
    if (!result.ok) return error(401, result.reason);
  }
  if (req.path === RULES_PATH) return rules(ctx, req);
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
      const value = ctx.database.get(path);
      if (req.query.get("shallow") === "true" && value !== null && typeof value === "object")
        return json(200, Object.fromEntries(Object.keys(value).map((k) => [k, true])), pretty);
      return json(200, toExportJson(value), pretty);
    }
    case "PUT":
      return answer(ctx.database.set(path, parseBody(req.body)));
    case "PATCH":
      return answer(ctx.database.update(path, parseBody(req.body)));
    case "POST": {
      const name = ctx.pushIds.next(ctx.now());
      ctx.database.set([...path, name], parseBody(req.body));
      return silent ? { status: 204, body: "" } : json(200, { name });
    }
    case "DELETE":
      ctx.database.set(path, null);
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

function rules(ctx: RestContext, req: RestRequest): RestResponse {
  if (req.method === "GET") return { status: 200, body: ctx.rules.text };
  if (req.method === "PUT") {
    // Rules may carry comments, so only a non-empty text is required.
    if (req.body.trim() === "") return error(400, "The rules must not be empty");
    ctx.rules.text = req.body;
    return json(200, { status: "ok" });
  }
  return error(405, `Method ${req.method} is not supported for ${RULES_PATH}`);
}

// The local stand-in for the course's web site: the sign-in relay page at /auth-relay,
// the local mailbox at /mailbox, and a status answer that lets a second start (or a test
// suite) recognise a local cloud that is already running.

import { createServer, type IncomingMessage, type ServerResponse } from "node:http";
import type { AddressInfo } from "node:net";

import { MAILBOX_PATH } from "../config.ts";
import { RELAY_PAGE_PATH, RELAY_SCRIPT_PATH, type RelayPage } from "../../cloud/hosting/build-relay.ts";
import { renderMailbox } from "./mailbox-page.ts";
import { listSignInLinks } from "./sign-in-links.ts";
import type { ControlAnswer } from "../test-controls.ts";

export const STATUS_PATH = "/local-cloud/status";
export const STATUS_SERVICE_NAME = "qlm-local-cloud";

export interface SiteServerOptions {
  host: string;
  port: number;
  projectId: string;
  relayPage: RelayPage;
  /** Base address of the Auth emulator, for the mailbox. */
  authEmulatorUrl: string;
  /** The origins the relay page's script may call (the Auth and Functions emulators). */
  relayConnectOrigins: string[];
  /** The test controls (test-controls.ts): an answer for a control request, null for any other. */
  controls?: (method: string, url: URL) => ControlAnswer | null;
  /** Whether the data set is loaded; the status answers 503 until then (default: at once). */
  ready?: () => boolean;
}

export interface SiteServer {
  url: string;
  close(): Promise<void>;
}

function send(res: ServerResponse, status: number, type: string, body: string, headers: Record<string, string> = {}): void {
  res.writeHead(status, {
    "content-type": type,
    "cache-control": "no-store",
    "x-content-type-options": "nosniff",
    "referrer-policy": "no-referrer",
    ...headers,
  });
  res.end(body);
}

export async function startSiteServer(options: SiteServerOptions): Promise<SiteServer> {
  // The relay page's address carries a one-time sign-in code: no framing, no referrer,
  // scripts only from this site, network only to the sign-in services.
  const relayPolicy = [
    "default-src 'none'",
    "script-src 'self'",
    "style-src 'unsafe-inline'",
    `connect-src ${options.relayConnectOrigins.join(" ")}`,
    "base-uri 'none'",
    "form-action 'none'",
    "frame-ancestors 'none'",
  ].join("; ");
  const mailboxPolicy = "default-src 'none'; style-src 'unsafe-inline'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'";

  async function handle(req: IncomingMessage, res: ServerResponse): Promise<void> {
    const control = options.controls?.(req.method ?? "GET", new URL(req.url ?? "/", "http://site.invalid"));
    if (control) {
      send(res, control.status, "application/json", JSON.stringify(control.body));
      return;
    }
    if (req.method !== "GET" && req.method !== "HEAD") {
      send(res, 405, "text/plain; charset=utf-8", "Method not allowed\n", { allow: "GET, HEAD" });
      return;
    }
    const path = new URL(req.url ?? "/", "http://site.invalid").pathname;
    switch (path) {
      case RELAY_PAGE_PATH:
        send(res, 200, "text/html; charset=utf-8", options.relayPage.html, {
          "content-security-policy": relayPolicy,
          "x-frame-options": "DENY",
        });
        return;
      case RELAY_SCRIPT_PATH:
        send(res, 200, "text/javascript; charset=utf-8", options.relayPage.script);
        return;
      case MAILBOX_PATH: {
        let page: string;
        try {
          page = renderMailbox(await listSignInLinks(options.authEmulatorUrl, options.projectId), null);
        } catch (error) {
          page = renderMailbox([], error instanceof Error ? error.message : String(error));
        }
        send(res, 200, "text/html; charset=utf-8", page, { "content-security-policy": mailboxPolicy });
        return;
      }
      case STATUS_PATH:
        if (options.ready && !options.ready()) {
          send(res, 503, "application/json", JSON.stringify({ service: STATUS_SERVICE_NAME, loading: true }));
          return;
        }
        send(res, 200, "application/json", JSON.stringify({ service: STATUS_SERVICE_NAME, projectId: options.projectId }));
        return;
      case "/":
        res.writeHead(302, { location: MAILBOX_PATH });
        res.end();
        return;
      default:
        send(res, 404, "text/plain; charset=utf-8", "Not found\n");
    }
  }

  const server = createServer((req, res) => {
    handle(req, res).catch((error: unknown) => {
      if (!res.headersSent) send(res, 500, "text/plain; charset=utf-8", "Internal error\n");
      else res.destroy();
      console.error("Local site request failed:", error);
    });
  });
  await new Promise<void>((resolve, reject) => {
    server.once("error", reject);
    server.listen(options.port, options.host, () => {
      server.off("error", reject);
      resolve();
    });
  });
  const { port } = server.address() as AddressInfo;
  return {
    url: `http://${options.host}:${port}`,
    close: () =>
      new Promise<void>((resolve) => {
        server.close(() => resolve());
        server.closeAllConnections();
      }),
  };
}

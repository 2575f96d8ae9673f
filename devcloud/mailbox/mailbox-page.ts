// The local mailbox page: the sign-in links the Auth emulator would have e-mailed, newest
// first, each one click away from the relay page.

import { nonceOf, type SignInLink } from "./sign-in-links.ts";

const REFRESH_SECONDS = 3;

function escapeHtml(text: string): string {
  return text.replace(/[&<>"']/g, (c) => `&#${c.charCodeAt(0)};`);
}

function linkRow(link: SignInLink): string {
  const kind = nonceOf(link) === null ? "browser sign-in" : "desktop app sign-in";
  return `<li>
  <span class="to">${escapeHtml(link.email)}</span>
  <span class="kind">${kind}</span>
  <a href="${escapeHtml(link.link)}" target="_blank" rel="noreferrer">Sign in</a>
</li>`;
}

export function renderMailbox(links: readonly SignInLink[], loadError: string | null): string {
  const body =
    loadError !== null
      ? `<p class="error">The Auth emulator could not be read: ${escapeHtml(loadError)}</p>`
      : links.length === 0
        ? `<p class="empty">No sign-in links yet. Ask for one in QLM Student; it appears here within ${REFRESH_SECONDS} seconds.</p>`
        : `<ul>${[...links].reverse().map(linkRow).join("\n")}</ul>`;
  return `<!doctype html>
<html lang="en">
<head>
<meta charset="utf-8" />
<meta http-equiv="refresh" content="${REFRESH_SECONDS}" />
<meta name="referrer" content="no-referrer" />
<title>Local mailbox</title>
<style>
  body { font-family: system-ui, sans-serif; margin: 40px auto; max-width: 760px; padding: 0 20px; color: #1f2328; }
  h1 { font-size: 20px; margin-bottom: 4px; }
  .note, .empty { color: #59636e; font-size: 13px; }
  .error { color: #b91c1c; }
  ul { list-style: none; padding: 0; }
  li { display: flex; gap: 12px; align-items: center; padding: 10px 14px; border: 1px solid #d1d9e0; border-radius: 10px; margin-bottom: 8px; }
  .to { font-weight: 600; flex: 1; }
  .kind { font-size: 12px; color: #59636e; }
  a { padding: 4px 10px; border-radius: 6px; background: #0d9488; color: white; text-decoration: none; font-size: 13px; }
</style>
</head>
<body>
<h1>Local mailbox</h1>
<p class="note">Sign-in links sent by the local Auth emulator, newest first. A link disappears once it has been used.</p>
${body}
</body>
</html>
`;
}

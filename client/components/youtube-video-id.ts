// Recognises a YouTube video in a step video's or a stream's address: a bare id or an address on
// one of YouTube's hosts.

const BARE_ID = /^[A-Za-z0-9_-]{11}$/;
const SHORT_LINK_HOST = "youtu.be";
const MAIN_DOMAIN = "youtube.com";

/** The embedded player's address for a video id. */
export const YOUTUBE_EMBED_BASE = "https://www.youtube.com/embed/";

/** The YouTube video id in `text`, or null when it names none. */
export function youtubeVideoId(text: string | null | undefined): string | null {
  const trimmed = typeof text === "string" ? text.trim() : "";
  if (trimmed === "") return null;
  if (BARE_ID.test(trimmed)) return trimmed;

  let address: URL;
  try {
    address = new URL(trimmed);
  } catch {
    return null;
  }
  const host = address.hostname.toLowerCase();
  if (host === SHORT_LINK_HOST) return address.pathname.slice(1) || null;
  if (host.includes(MAIN_DOMAIN)) {
    const v = address.searchParams.get("v");
    if (v !== null) return v || null;
    const segments = address.pathname.split("/").filter((segment) => segment !== "");
    return segments.at(-1) ?? null;
  }
  return null;
}

/** The embedded player's address for `id` with the given query (without "?"). */
export function youtubeEmbedUrl(id: string, query: string): string {
  return `${YOUTUBE_EMBED_BASE}${encodeURIComponent(id)}?${query}`;
}

import { describe, expect, it } from "vitest";
import { youtubeEmbedUrl, youtubeVideoId } from "./youtube-video-id";

describe("youtubeVideoId", () => {
  it.each<[string, string | null | undefined, string | null]>([
    ["bare 11-character id", "dQw4w9WgXcQ", "dQw4w9WgXcQ"],
    ["bare id with _ and -", "a_b-c_d-e_f", "a_b-c_d-e_f"],
    ["surrounding spaces", "  dQw4w9WgXcQ \n", "dQw4w9WgXcQ"],
    ["watch address", "https://www.youtube.com/watch?v=dQw4w9WgXcQ&t=42", "dQw4w9WgXcQ"],
    ["watch address on the mobile host", "https://m.youtube.com/watch?v=dQw4w9WgXcQ", "dQw4w9WgXcQ"],
    ["short link", "https://youtu.be/dQw4w9WgXcQ?si=x", "dQw4w9WgXcQ"],
    ["short link without a path", "https://youtu.be/", null],
    ["embed address: last path segment", "https://www.youtube.com/embed/dQw4w9WgXcQ?rel=0", "dQw4w9WgXcQ"],
    ["shorts address", "https://youtube.com/shorts/dQw4w9WgXcQ/", "dQw4w9WgXcQ"],
    ["main domain without a path", "https://www.youtube.com/", null],
    ["empty v", "https://www.youtube.com/watch?v=", null],
    ["10 characters", "dQw4w9WgXc", null],
    ["12 characters", "dQw4w9WgXcQQ", null],
    ["relative address", "/watch?v=dQw4w9WgXcQ", null],
    ["address without a scheme", "youtube.com/watch?v=dQw4w9WgXcQ", null],
    ["other host", "https://vimeo.com/watch?v=dQw4w9WgXcQ", null],
    ["media file", "https://cdn.example.com/intro.mp4", null],
    ["blank", "   ", null],
    ["absent", undefined, null],
  ])("%s", (_case, text, expected) => {
    expect(youtubeVideoId(text)).toBe(expected);
  });

  it("builds the embed address with the id kept inside its path segment", () => {
    expect(youtubeEmbedUrl("dQw4w9WgXcQ", "autoplay=1")).toBe("https://www.youtube.com/embed/dQw4w9WgXcQ?autoplay=1");
    expect(youtubeEmbedUrl("a/b?c", "x=1")).toBe("https://www.youtube.com/embed/a%2Fb%3Fc?x=1");
  });
});

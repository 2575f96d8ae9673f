// @vitest-environment jsdom
import { afterEach, describe, expect, it } from "vitest";
import { cleanup, render } from "@solidjs/testing-library";
import type { StepVideo } from "../../model/records";
import { StepVideoView } from "./StepVideoView";

afterEach(cleanup);

function frame(video: StepVideo, placement?: string) {
  const { container } = render(() => <StepVideoView video={video} placement={placement} />);
  return container.firstElementChild as HTMLElement;
}

describe("StepVideoView", () => {
  it("plays a YouTube address in the embedded player, full width", () => {
    const box = frame({ url: "https://youtu.be/dQw4w9WgXcQ", placement: "overlay" }, "full");
    const player = box.querySelector("iframe")!;
    expect(player.getAttribute("src")).toBe("https://www.youtube.com/embed/dQw4w9WgXcQ?autoplay=1&controls=1&rel=0&modestbranding=1");
    expect(player.getAttribute("allow")).toBe("accelerometer; autoplay; clipboard-write; encrypted-media; gyroscope; picture-in-picture");
    expect(player.hasAttribute("allowfullscreen")).toBe(true);
    expect(box.style.width).toBe("100%");
    expect(box.classList.contains("aspect-video")).toBe(true);
    expect(box.querySelector("video")).toBeNull();
  });

  it("plays any other address in the media player with its poster, 320 px wide by the record's placement", () => {
    const box = frame({ url: "https://cdn.example.com/intro.mp4", placement: "overlay", poster_url: "https://cdn.example.com/intro.jpg" });
    const player = box.querySelector("video")!;
    expect([player.getAttribute("src"), player.getAttribute("poster")]).toEqual(["https://cdn.example.com/intro.mp4", "https://cdn.example.com/intro.jpg"]);
    expect([player.controls, player.autoplay]).toEqual([true, true]);
    expect(box.style.width).toBe("320px");
    expect(box.querySelector("iframe")).toBeNull();
  });
});

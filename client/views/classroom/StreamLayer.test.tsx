// @vitest-environment jsdom
import { afterEach, describe, expect, it } from "vitest";
import { cleanup, render, screen } from "@solidjs/testing-library";
import { StreamLayer, type StreamLayerProps } from "./StreamLayer";
import { INITIAL_SOUND } from "./stream";

afterEach(cleanup);

const props = (full: boolean): StreamLayerProps => ({
  src: "https://www.youtube.com/embed/abc",
  full,
  thumbnailControls: true,
  sound: INITIAL_SOUND,
  onToggleMute: () => {},
  onVolume: () => {},
  onPlayer: () => {},
});

describe("StreamLayer sizes", () => {
  it("the thumbnail is 16:9 of 260 px, its mute button 6 px inside the bottom right corner", () => {
    render(() => <StreamLayer {...props(false)} />);
    const frame = screen.getByTitle("Live stream");
    expect([frame.style.width, frame.style.height]).toEqual(["260px", "146px"]);
    const mute = screen.getByRole("button", { name: "Mute" });
    expect([mute.style.left, mute.style.top, mute.style.width, mute.style.height]).toEqual(["230px", "116px", "24px", "24px"]);
  });

  it("in Stream mode the frame fills the area", () => {
    render(() => <StreamLayer {...props(true)} />);
    const frame = screen.getByTitle("Live stream");
    expect([frame.style.width, frame.style.height]).toEqual(["100%", "100%"]);
  });
});

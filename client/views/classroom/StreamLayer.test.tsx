// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from "vitest";
import { cleanup, fireEvent, render, screen } from "@solidjs/testing-library";
import { StreamLayer, type StreamLayerProps } from "./StreamLayer";
import { INITIAL_SOUND } from "./stream";

afterEach(cleanup);

function layer(overrides: Partial<StreamLayerProps>) {
  const handlers = { onToggleMute: vi.fn(), onVolume: vi.fn(), onPlayer: vi.fn() };
  render(() => (
    <StreamLayer src="https://www.youtube.com/embed/abc" full={false} thumbnailControls sound={INITIAL_SOUND} {...handlers} {...overrides} />
  ));
  return handlers;
}

/** A box from inline pixel sizes: where the layer places its parts. */
const box = (element: HTMLElement) => {
  const px = (value: string) => Number(value.replace(/px$/, ""));
  return { left: px(element.style.left || "0"), top: px(element.style.top || "0"), width: px(element.style.width), height: px(element.style.height) };
};

describe("StreamLayer", () => {
  it("shows the stream as a 16:9 thumbnail whose mute button sits inside its bottom right corner", () => {
    const { onToggleMute } = layer({});
    const frame = box(screen.getByTitle("Live stream"));
    expect(frame.width / frame.height).toBeCloseTo(16 / 9, 2);
    const mute = box(screen.getByRole("button", { name: "Mute" }));
    const [rightGap, bottomGap] = [frame.width - mute.left - mute.width, frame.height - mute.top - mute.height];
    expect(rightGap).toBe(bottomGap);
    expect(rightGap).toBeGreaterThan(0);
    expect(rightGap).toBeLessThan(mute.width);
    fireEvent.click(screen.getByRole("button", { name: "Mute" }));
    expect(onToggleMute).toHaveBeenCalledOnce();
  });

  it("leaves the thumbnail's mute button out where it has no slot, and names it for the sound's state", () => {
    layer({ thumbnailControls: false });
    expect(screen.queryByRole("button")).toBeNull();
    cleanup();
    layer({ sound: { muted: true, volume: 80 } });
    expect(screen.getByRole("button", { name: "Unmute" })).toBeTruthy();
  });

  it("in Stream mode fills the area, with a bar whose mute button and volume reach the handlers", () => {
    const { onToggleMute, onVolume } = layer({ full: true });
    const frame = screen.getByTitle("Live stream");
    expect([frame.style.width, frame.style.height]).toEqual(["100%", "100%"]);
    fireEvent.click(screen.getByRole("button", { name: "Mute" }));
    fireEvent.input(screen.getByRole("slider", { name: "Volume" }), { target: { value: "30" } });
    expect(onToggleMute).toHaveBeenCalledOnce();
    expect(onVolume).toHaveBeenCalledWith("30");
  });

  it("without a stream shows no frame: nothing as a thumbnail, the waiting line in Stream mode", () => {
    layer({ src: null });
    expect(screen.queryByTitle("Live stream")).toBeNull();
    expect(screen.queryByText("Waiting for instructor to go live…")).toBeNull();
    cleanup();
    layer({ src: null, full: true });
    expect(screen.queryByTitle("Live stream")).toBeNull();
    expect(screen.getByText("Waiting for instructor to go live…")).toBeTruthy();
  });
});

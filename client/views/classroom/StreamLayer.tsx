// The instructor's stream behind everything: the whole area in Stream mode, a thumbnail at the top
// left otherwise (seen through the left column's open slot). Its controls lie over the frame and
// take the pointer, so the student never operates the embedded player itself; the frame's own
// failure to load (an offline machine) shows inside it and blocks nothing else.
import { createSignal, onCleanup, Show, type JSX } from "solid-js";
import { Icon } from "../../components/Icon";
import { STREAM_THUMB_HEIGHT, STREAM_THUMB_WIDTH } from "./layout";
import type { SoundState } from "./stream";

export const PLAYER_PERMISSIONS = "accelerometer; autoplay; clipboard-write; encrypted-media; gyroscope; picture-in-picture";

export interface StreamLayerProps {
  /** The stream frame's address, or null while there is no stream. */
  src: string | null;
  /** Stream mode: the frame fills the area; otherwise it is the thumbnail. */
  full: boolean;
  /** Whether the thumbnail's mute button has a slot to sit in. */
  thumbnailControls: boolean;
  sound: SoundState;
  onToggleMute: () => void;
  onVolume: (value: string) => void;
  onPlayer: (frame: HTMLIFrameElement | null) => void;
}

const muteLabel = (muted: boolean) => (muted ? "Unmute" : "Mute");

export function StreamLayer(props: StreamLayerProps): JSX.Element {
  return (
    <>
      <Show when={props.src}>
        {(src) => (
          <>
            <StreamFrame src={src()} full={props.full} onPlayer={props.onPlayer} />
            <Show
              when={props.full}
              fallback={
                <Show when={props.thumbnailControls}>
                  <ThumbnailMute sound={props.sound} onToggleMute={props.onToggleMute} />
                </Show>
              }
            >
              <StreamBar sound={props.sound} onToggleMute={props.onToggleMute} onVolume={props.onVolume} />
            </Show>
          </>
        )}
      </Show>
      <Show when={!props.src && props.full}>
        <div
          class="absolute flex flex-col items-center justify-center"
          style={{ inset: 0, "z-index": 6, background: "#000", gap: "12px" }}
        >
          <Icon name="wifi-off" size={36} color="#333" />
          <span style={{ "font-size": "14px", color: "#8c8c8c" }}>Waiting for instructor to go live…</span>
        </div>
      </Show>
    </>
  );
}

function StreamFrame(props: { src: string; full: boolean; onPlayer: (frame: HTMLIFrameElement | null) => void }): JSX.Element {
  onCleanup(() => props.onPlayer(null));
  return (
    <iframe
      ref={(frame) => props.onPlayer(frame)}
      title="Live stream"
      src={props.src}
      allow={PLAYER_PERMISSIONS}
      allowfullscreen
      class="absolute"
      style={{
        "z-index": 5,
        top: 0,
        left: 0,
        width: props.full ? "100%" : `${STREAM_THUMB_WIDTH}px`,
        height: props.full ? "100%" : `${STREAM_THUMB_HEIGHT}px`,
        border: 0,
        background: "#000",
      }}
    />
  );
}

function StreamBar(props: { sound: SoundState; onToggleMute: () => void; onVolume: (value: string) => void }): JSX.Element {
  const [pointerIn, setPointerIn] = createSignal(false);
  const [focusIn, setFocusIn] = createSignal(false);
  return (
    // Covers the whole frame so the pointer never reaches the player.
    <div class="absolute" style={{ inset: 0, "z-index": 6 }}>
      <div
        class="absolute flex items-center"
        onMouseEnter={() => setPointerIn(true)}
        onMouseLeave={() => setPointerIn(false)}
        onFocusIn={() => setFocusIn(true)}
        onFocusOut={() => setFocusIn(false)}
        style={{
          left: 0,
          right: 0,
          bottom: 0,
          gap: "12px",
          padding: "24px 20px 16px",
          background: "linear-gradient(to top, rgba(0,0,0,0.7), transparent)",
          opacity: pointerIn() || focusIn() ? 1 : 0,
          transition: "opacity 0.2s",
        }}
      >
        <button
          type="button"
          class="flex items-center justify-center flex-shrink-0 rounded-full cursor-pointer"
          title={muteLabel(props.sound.muted)}
          aria-label={muteLabel(props.sound.muted)}
          onClick={() => props.onToggleMute()}
          style={{ width: "32px", height: "32px", border: "none", background: "rgba(255,255,255,0.12)", color: "#fff" }}
        >
          <Icon name={props.sound.muted ? "volume-x" : "volume-2"} size={16} />
        </button>
        <input
          type="range"
          class="volume-slider flex-1"
          min="0"
          max="100"
          aria-label="Volume"
          value={props.sound.volume}
          onInput={(e) => props.onVolume(e.currentTarget.value)}
        />
      </div>
    </div>
  );
}

function ThumbnailMute(props: { sound: SoundState; onToggleMute: () => void }): JSX.Element {
  return (
    <button
      type="button"
      class="absolute flex items-center justify-center rounded-full cursor-pointer"
      title={muteLabel(props.sound.muted)}
      aria-label={muteLabel(props.sound.muted)}
      onClick={() => props.onToggleMute()}
      style={{
        "z-index": 11,
        left: `${STREAM_THUMB_WIDTH - 24 - 6}px`,
        top: `${STREAM_THUMB_HEIGHT - 24 - 6}px`,
        width: "24px",
        height: "24px",
        border: "none",
        background: "rgba(0,0,0,0.55)",
        color: "#fff",
      }}
    >
      <Icon name={props.sound.muted ? "volume-x" : "volume-2"} size={12} />
    </button>
  );
}

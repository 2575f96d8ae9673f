// The instructor's stream behind everything: the whole area in Stream mode, a thumbnail at the top
// left otherwise (seen through the left column's open slot). Its controls lie over the frame and
// take the pointer, so the student never operates the embedded player itself; the frame's own
// failure to load (an offline machine) shows inside it and blocks nothing else.
import { onCleanup, Show, type JSX } from "solid-js";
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
        <div class="absolute inset-0 z-[6] flex flex-col items-center justify-center gap-[12px] bg-(--color-media-bg)">
          <Icon name="wifi-off" size={36} color="var(--color-media-dim)" />
          <span class="text-[14px] text-(--color-media-muted)">Waiting for instructor to go live…</span>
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
      class="absolute z-[5] top-0 left-0 bg-(--color-media-bg)"
      style={{
        width: props.full ? "100%" : `${STREAM_THUMB_WIDTH}px`,
        height: props.full ? "100%" : `${STREAM_THUMB_HEIGHT}px`,
      }}
    />
  );
}

function StreamBar(props: { sound: SoundState; onToggleMute: () => void; onVolume: (value: string) => void }): JSX.Element {
  return (
    // Covers the whole frame so the pointer never reaches the player.
    <div class="absolute inset-0 z-[6]">
      <div class="stream-bar">
        <button
          type="button"
          class="media-button size-[32px] flex-shrink-0 bg-(--color-media-glass)"
          title={muteLabel(props.sound.muted)}
          aria-label={muteLabel(props.sound.muted)}
          onClick={() => props.onToggleMute()}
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
      class="media-button absolute z-[11] bg-(--color-media-veil)"
      title={muteLabel(props.sound.muted)}
      aria-label={muteLabel(props.sound.muted)}
      onClick={() => props.onToggleMute()}
      style={{
        left: `${STREAM_THUMB_WIDTH - 24 - 6}px`,
        top: `${STREAM_THUMB_HEIGHT - 24 - 6}px`,
        width: "24px",
        height: "24px",
      }}
    >
      <Icon name={props.sound.muted ? "volume-x" : "volume-2"} size={12} />
    </button>
  );
}

// The video the instructor pushed for the current step, in front of the workspace: covering
// everything below the header ("full"), or a small box above the bottom right corner. It has no
// close control: it goes when the instructor clears it or moves on.
import { Show, type JSX } from "solid-js";
import type { StepVideoState } from "../../data/classroom-state";
import { youtubeEmbedUrl, youtubeVideoId } from "../../components/youtube-video-id";
import { PLAYER_PERMISSIONS } from "./StreamLayer";

export function StepVideoLayer(props: { video: StepVideoState; rightOffset: number }): JSX.Element {
  const full = () => props.video.placement === "full";
  const youtubeId = () => youtubeVideoId(props.video.url);
  const frame: JSX.CSSProperties = { width: "100%", height: "100%", border: 0, background: "#000" };
  return (
    <div
      class="absolute overflow-hidden"
      data-placement={full() ? "full" : "corner"}
      style={
        full()
          ? { inset: 0, "z-index": 30, background: "#000", display: "flex", "align-items": "center", "justify-content": "center" }
          : {
              "z-index": 30,
              width: "360px",
              "aspect-ratio": "16 / 9",
              bottom: "80px",
              right: `${props.rightOffset}px`,
              background: "#000",
              "border-radius": "12px",
              border: "1px solid var(--color-border)",
              "box-shadow": "0 8px 32px rgba(0,0,0,0.6)",
              transition: "right 180ms ease",
            }
      }
    >
      <Show
        when={youtubeId()}
        fallback={<video src={props.video.url} autoplay controls style={{ ...frame, "object-fit": "contain" }} />}
      >
        {(id) => (
          <iframe
            title="Step video"
            src={youtubeEmbedUrl(id(), "autoplay=1&controls=1&rel=0&modestbranding=1")}
            allow={PLAYER_PERMISSIONS}
            allowfullscreen
            style={frame}
          />
        )}
      </Show>
      <Show when={props.video.title}>
        <div
          class="absolute"
          style={{
            top: 0,
            left: 0,
            right: 0,
            padding: "10px 14px",
            background: "linear-gradient(to bottom, rgba(0,0,0,0.7), transparent)",
            "font-size": "12px",
            "font-weight": 600,
            color: "#fff",
            "pointer-events": "none",
          }}
        >
          {props.video.title}
        </div>
      </Show>
    </div>
  );
}

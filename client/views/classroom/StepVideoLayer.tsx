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
  return (
    <div
      class="step-video-layer"
      data-placement={full() ? "full" : "corner"}
      style={full() ? undefined : { right: `${props.rightOffset}px` }}
    >
      <Show
        when={youtubeId()}
        fallback={<video src={props.video.url} autoplay controls class="media-frame object-contain" />}
      >
        {(id) => (
          <iframe
            title="Step video"
            src={youtubeEmbedUrl(id(), "autoplay=1&controls=1&rel=0&modestbranding=1")}
            allow={PLAYER_PERMISSIONS}
            allowfullscreen
            class="media-frame"
          />
        )}
      </Show>
      <Show when={props.video.title}>
        <div class="media-caption">
          {props.video.title}
        </div>
      </Show>
    </div>
  );
}

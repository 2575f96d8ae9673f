// A lesson step's own video: YouTube's embedded player for a YouTube video, otherwise the web
// view's media player on the address itself.
import { Show, type JSX } from "solid-js";
import type { StepVideo } from "../../model/records";
import { youtubeEmbedUrl, youtubeVideoId } from "./youtube-video-id";

export interface StepVideoViewProps {
  video: StepVideo;
  /** "full" (the column's width) or "overlay" (320 px); the record's placement when absent. */
  placement?: string;
}

const PLAYER_PERMISSIONS = "accelerometer; autoplay; clipboard-write; encrypted-media; gyroscope; picture-in-picture";

export function StepVideoView(props: StepVideoViewProps): JSX.Element {
  const placement = () => props.placement ?? props.video.placement ?? "overlay";
  const youtubeId = () => youtubeVideoId(props.video.url);
  return (
    <div
      class="overflow-hidden flex-shrink-0 aspect-video rounded-[12px] outlined bg-(--color-media-bg)"
      data-placement={placement()}
      style={{ width: placement() === "full" ? "100%" : "320px" }}
    >
      <Show
        when={youtubeId()}
        fallback={
          <video
            src={props.video.url}
            poster={props.video.poster_url}
            controls
            autoplay
            class="media-frame object-contain"
          />
        }
      >
        {(id) => (
          <iframe
            src={youtubeEmbedUrl(id(), "autoplay=1&controls=1&rel=0&modestbranding=1")}
            title="Step video"
            allow={PLAYER_PERMISSIONS}
            allowfullscreen
            class="size-full"
          />
        )}
      </Show>
    </div>
  );
}

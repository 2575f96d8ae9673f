// The controls of a recording replay: play or pause, the time, the scrubber, the speeds and the way
// out. The host view places it over the columns the replay drives.
import { For, type JSX } from "solid-js";
import { Icon } from "../Icon";
import { replayTimeText, type TimelinePlayer } from "./timeline-player";

export const REPLAY_SPEEDS = [1, 1.5, 2] as const;


export interface ReplayBarProps {
  player: TimelinePlayer;
  onExit: () => void;
  /** Distance from the view's left edge, in px. */
  left: number;
  /** Room kept free at the right end, in px, for what floats there (the assistant's launcher). */
  rightClearance?: number;
}

export function ReplayBar(props: ReplayBarProps): JSX.Element {
  const player = () => props.player;
  const playLabel = () => (player().playing() ? "Pause" : "Play");
  return (
    <div
      class="replay-controls"
      role="group"
      aria-label="Recording replay"
      style={{ left: `${props.left}px`, "padding-right": `${props.rightClearance ?? 20}px` }}
    >
      <button
        type="button"
        class="flex items-center justify-center flex-shrink-0 rounded-full cursor-pointer size-[32px] bg-(--color-teal-solid) text-(--color-on-teal-deep)"
        title={playLabel()}
        aria-label={playLabel()}
        onClick={() => (player().playing() ? player().pause() : player().play())}
      >
        <Icon name={player().playing() ? "pause" : "play"} size={14} />
      </button>
      <span
        class="font-mono flex-shrink-0 text-[11px] fg-muted min-w-[80px]"
        data-replay-time
      >
        {replayTimeText(player().currentTime())} / {replayTimeText(player().duration)}
      </span>
      <input
        type="range"
        class="replay-scrubber flex-1 min-w-0"
        aria-label="Replay position"
        min={0}
        max={Math.floor(player().duration)}
        step={1}
        value={Math.floor(player().currentTime())}
        onInput={(event) => player().seek(Number(event.currentTarget.value))}
      />
      <For each={REPLAY_SPEEDS}>
        {(speed) => (
          <button type="button" class="replay-speed" aria-pressed={player().speed() === speed} onClick={() => player().setSpeed(speed)}>
            {speed}x
          </button>
        )}
      </For>
      <button
        type="button"
        class="outline-button py-[4px] rounded-[6px] text-[11px] font-semibold"
        onClick={() => props.onExit()}
      >
        Exit replay
      </button>
    </div>
  );
}

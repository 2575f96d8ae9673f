// The controls of a recording replay: play or pause, the time, the scrubber, the speeds and the way
// out. The host view places it over the columns the replay drives.
import { For, type JSX } from "solid-js";
import { Icon } from "../Icon";
import { replayTimeText, type TimelinePlayer } from "./timeline-player";

export const REPLAY_SPEEDS = [1, 1.5, 2] as const;

const ON_SOLID = "#0a0a0f";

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
      class="replay-controls flex items-center"
      role="group"
      aria-label="Recording replay"
      style={{
        position: "absolute",
        left: `${props.left}px`,
        right: "0",
        bottom: "0",
        "z-index": 30,
        gap: "12px",
        padding: `10px ${props.rightClearance ?? 20}px 10px 20px`,
        background: "linear-gradient(to top, rgba(15,15,20,0.95), rgba(15,15,20,0.7))",
        "border-top": "1px solid var(--color-border)",
      }}
    >
      <button
        type="button"
        class="flex items-center justify-center flex-shrink-0 rounded-full cursor-pointer"
        title={playLabel()}
        aria-label={playLabel()}
        onClick={() => (player().playing() ? player().pause() : player().play())}
        style={{ width: "32px", height: "32px", background: "var(--color-teal-solid)", color: ON_SOLID }}
      >
        <Icon name={player().playing() ? "pause" : "play"} size={14} color={ON_SOLID} />
      </button>
      <span
        class="font-mono flex-shrink-0"
        data-replay-time
        style={{ "font-size": "11px", color: "var(--color-fg-muted)", "min-width": "80px" }}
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
        {(speed) => {
          const current = () => player().speed() === speed;
          return (
            <button
              type="button"
              class="font-semibold cursor-pointer flex-shrink-0"
              aria-pressed={current()}
              onClick={() => player().setSpeed(speed)}
              style={{
                "font-size": "10px",
                "border-radius": "4px",
                padding: "3px 7px",
                background: current() ? "var(--color-purple)" : "none",
                color: current() ? ON_SOLID : "var(--color-fg-muted)",
                border: `1px solid ${current() ? "var(--color-purple)" : "var(--color-border)"}`,
              }}
            >
              {speed}x
            </button>
          );
        }}
      </For>
      <button
        type="button"
        class="font-semibold cursor-pointer flex-shrink-0"
        onClick={() => props.onExit()}
        style={{
          "font-size": "11px",
          padding: "4px 10px",
          "border-radius": "6px",
          color: "var(--color-fg-muted)",
          border: "1px solid var(--color-border)",
          background: "none",
        }}
      >
        Exit replay
      </button>
    </div>
  );
}

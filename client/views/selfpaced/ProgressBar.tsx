// A thin progress bar: a track in the border colour with a teal fill as wide as the percentage.
import type { JSX } from "solid-js";

export interface ProgressBarProps {
  percent: number;
  width: string;
  height: string;
  label: string;
}

export function ProgressBar(props: ProgressBarProps): JSX.Element {
  // The course percent may pass 100 (completed lessons since removed); the bar stops at its end.
  const filled = () => Math.min(Math.max(props.percent, 0), 100);
  return (
    <div
      role="progressbar"
      aria-label={props.label}
      aria-valuemin={0}
      aria-valuemax={100}
      aria-valuenow={filled()}
      class="overflow-hidden flex-shrink-0"
      style={{ width: props.width, height: props.height, "border-radius": "2px", background: "var(--color-border)" }}
    >
      <div
        style={{
          width: `${filled()}%`,
          height: "100%",
          background: "var(--color-teal)",
          transition: "width 0.3s",
        }}
      />
    </div>
  );
}

// The self-paced player's header: the way back, the course, the viewed lesson, the course progress,
// the theme button and the mode pill.
import type { JSX } from "solid-js";
import { Icon } from "../../components/Icon";
import { ThemeButton } from "../../components/ThemeButton";
import { ProgressBar } from "./ProgressBar";

export interface SelfPacedHeaderProps {
  courseTitle: string | undefined;
  lessonTitle: string | undefined;
  coursePercent: number;
  onBack: () => void;
}

const Divider = () => <span class="flex-shrink-0" style={{ width: "1px", height: "20px", background: "var(--color-border)" }} />;

export function SelfPacedHeader(props: SelfPacedHeaderProps): JSX.Element {
  return (
    <header
      data-region="header"
      class="flex items-center flex-shrink-0"
      style={{
        height: "52px",
        padding: "0 16px",
        gap: "12px",
        background: "var(--color-surface)",
        "border-bottom": "1px solid var(--color-border)",
        position: "relative",
        "z-index": 20,
      }}
    >
      <button
        type="button"
        class="flex items-center flex-shrink-0 cursor-pointer transition-colors"
        onClick={() => props.onBack()}
        style={{
          gap: "6px",
          padding: "5px 10px",
          "font-size": "12px",
          color: "var(--color-fg-muted)",
          border: "1px solid var(--color-border)",
          "border-radius": "8px",
          background: "none",
        }}
      >
        <Icon name="arrow-left" size={13} />
        Back
      </button>
      <Divider />
      <div class="flex items-center flex-shrink-0" style={{ gap: "6px", "max-width": "260px" }}>
        <Icon name="graduation-cap" size={13} color="var(--color-purple)" class="flex-shrink-0" />
        <span
          class="font-semibold whitespace-nowrap overflow-hidden text-ellipsis"
          style={{ "font-size": "12px", color: "var(--color-fg-muted)" }}
        >
          {props.courseTitle || "Course"}
        </span>
      </div>
      <Divider />
      <h1
        class="flex-1 min-w-0 font-semibold whitespace-nowrap overflow-hidden text-ellipsis"
        style={{ "font-size": "15px", color: "var(--color-fg)" }}
      >
        {props.lessonTitle ?? ""}
      </h1>
      <div class="flex items-center flex-shrink-0" style={{ gap: "8px" }} title="Course progress">
        <ProgressBar percent={props.coursePercent} width="80px" height="4px" label="Course progress" />
        <span class="font-semibold" style={{ "font-size": "10px", color: "var(--color-fg-muted)" }} data-course-percent>
          {props.coursePercent}%
        </span>
      </div>
      <ThemeButton size={28} />
      <span
        class="flex items-center flex-shrink-0 rounded-full font-semibold"
        style={{
          gap: "5px",
          padding: "3px 10px",
          "font-size": "11px",
          color: "var(--color-purple)",
          background: "rgba(167,139,250,0.08)",
          border: "1px solid rgba(167,139,250,0.3)",
        }}
      >
        <Icon name="graduation-cap" size={11} color="var(--color-purple)" />
        Self-paced
      </span>
    </header>
  );
}

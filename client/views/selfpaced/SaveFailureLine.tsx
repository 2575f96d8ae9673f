// One line telling the student that their progress did not reach the cloud, with a way to try again.
import type { JSX } from "solid-js";

export function SaveFailureLine(props: { message: string; detail: string; onRetry: () => void }): JSX.Element {
  return (
    <div
      role="alert"
      class="flex items-center flex-shrink-0"
      style={{
        gap: "10px",
        margin: "12px 16px 0",
        padding: "6px 10px",
        "border-radius": "8px",
        border: "1px solid rgba(248,113,113,0.35)",
        background: "rgba(248,113,113,0.08)",
      }}
    >
      <span
        class="flex-1 min-w-0 whitespace-nowrap overflow-hidden text-ellipsis"
        title={`${props.message} (${props.detail})`}
        style={{ "font-size": "11px", color: "var(--color-red)" }}
      >
        {props.message}
      </span>
      <button
        type="button"
        class="font-semibold cursor-pointer flex-shrink-0"
        onClick={() => props.onRetry()}
        style={{
          "font-size": "11px",
          padding: "2px 8px",
          "border-radius": "6px",
          color: "var(--color-red)",
          border: "1px solid rgba(248,113,113,0.35)",
          background: "none",
        }}
      >
        Try again
      </button>
    </div>
  );
}

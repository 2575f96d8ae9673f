// One line under a course view's header about its link to the cloud, with "Try again" when a read
// failed. The region is always in the page, so screen readers hear each change politely.
import { Show, type JSX } from "solid-js";
import type { ConnectionNotice } from "./connection-notice";
import { Icon } from "./Icon";

export function ConnectionNoticeLine(props: { notice: ConnectionNotice | null; onRetry: () => void }): JSX.Element {
  return (
    <div
      aria-live="polite"
      class="fixed flex justify-center"
      style={{ top: "60px", left: 0, right: 0, "z-index": 45, "pointer-events": "none" }}
    >
      <Show when={props.notice}>
        {(notice) => (
          <div
            class="flex items-center rounded-full"
            data-connection-notice
            style={{
              gap: "8px",
              padding: "6px 14px",
              background: "var(--color-surface)",
              border: "1px solid var(--color-border)",
              "box-shadow": "0 4px 16px rgba(0,0,0,0.35)",
              "pointer-events": "auto",
            }}
          >
            <Icon name="wifi-off" size={13} color="var(--color-orange)" class="flex-shrink-0" />
            <span style={{ "font-size": "12px", color: "var(--color-fg)" }}>{notice().text}</span>
            <Show when={notice().retry}>
              <button
                type="button"
                class="cursor-pointer"
                onClick={() => props.onRetry()}
                style={{
                  padding: "2px 10px",
                  "font-size": "12px",
                  color: "var(--color-fg)",
                  background: "var(--color-elevated)",
                  border: "1px solid var(--color-border)",
                  "border-radius": "8px",
                }}
              >
                Try again
              </button>
            </Show>
          </div>
        )}
      </Show>
    </div>
  );
}

// One line under a course view's header about its link to the cloud, with "Try again" when a read
// failed. The region is always in the page, so screen readers hear each change politely.
import { Show, type JSX } from "solid-js";
import type { ConnectionNotice } from "./connection-notice";
import { Toast } from "./Toast";

export function ConnectionNoticeLine(props: { notice: ConnectionNotice | null; onRetry: () => void }): JSX.Element {
  return (
    <div aria-live="polite" class="toast-lane fixed top-[60px] z-[45]">
      <Show when={props.notice}>
        {(notice) => (
          <Toast icon="wifi-off" iconColor="var(--color-orange)" data-connection-notice class="pointer-events-auto">
            <span class="text-[12px] fg">{notice().text}</span>
            <Show when={notice().retry}>
              <button type="button" class="chip-button" onClick={() => props.onRetry()}>
                Try again
              </button>
            </Show>
          </Toast>
        )}
      </Show>
    </div>
  );
}

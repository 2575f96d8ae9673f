// One line telling the student that their progress did not reach the cloud, with a way to try again.
import type { JSX } from "solid-js";

export function SaveFailureLine(props: { message: string; detail: string; onRetry: () => void }): JSX.Element {
  return (
    <div role="alert" class="failure-line">
      <span class="flex-1 min-w-0 whitespace-nowrap overflow-hidden text-ellipsis" title={`${props.message} (${props.detail})`}>
        {props.message}
      </span>
      <button type="button" onClick={() => props.onRetry()}>
        Try again
      </button>
    </div>
  );
}

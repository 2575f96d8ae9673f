// Shown until the instructor starts the class (and whenever it stops): the student is admitted
// by itself when the session goes live.
import type { JSX } from "solid-js";
import { Icon } from "../../components/Icon";

export function WaitingScreen(props: { courseTitle: string | undefined; onBack: () => void }): JSX.Element {
  return (
    <div role="main" class="flex flex-col items-center justify-center h-screen gap-[16px] p-[24px] bg-(--color-bg)">
      <div class="teal-disc size-[64px]">
        <Icon name="radio" size={28} class="opacity-60" />
      </div>
      <h1 class="text-[18px] font-bold fg">{props.courseTitle ?? "Class"}</h1>
      <p class="text-[14px] fg-muted">Waiting for the instructor to start the session…</p>
      <div class="capsule">
        <span class="rounded-full size-[8px] bg-(--color-fg-muted) animate-[pulse-live_2s_infinite]" />
        <span class="text-[12px] fg-muted">You'll be admitted automatically when class begins</span>
      </div>
      <button type="button" class="outline-button mt-[8px] px-[14px] py-[6px] fg-secondary transition-colors" onClick={() => props.onBack()}>
        ← Back to courses
      </button>
    </div>
  );
}

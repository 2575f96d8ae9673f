// A small note of what the instructor just did (pushed code, a command to run, a resource, a page
// to open). It goes away with the notice; it never takes the pointer.
import { Show, type JSX } from "solid-js";
import type { ClassroomNotice, NoticeKind } from "../../data/instructor-notice";
import type { IconName } from "../../components/Icon";
import { Toast } from "../../components/Toast";

const ICONS: Record<NoticeKind, IconName> = {
  code: "code",
  terminal: "terminal",
  resource: "link",
  browser: "external-link",
};

export function NoticeToast(props: { notice: ClassroomNotice | null }): JSX.Element {
  return (
    <div role="status" aria-live="polite" class="toast-lane top-[12px] z-40">
      <Show when={props.notice}>
        {(notice) => (
          <Toast
            icon={ICONS[notice().kind] ?? "code"}
            iconColor="var(--color-teal)"
            data-notice={notice().kind}
            class="max-w-[480px] animate-[notice-in_0.2s_ease-out]"
          >
            <span class="overflow-hidden whitespace-nowrap text-ellipsis text-[12px] fg">{notice().text}</span>
          </Toast>
        )}
      </Show>
    </div>
  );
}

// A small note of what the instructor just did (pushed code, a command to run, a resource, a page
// to open). It goes away with the notice; it never takes the pointer.
import { Show, type JSX } from "solid-js";
import type { ClassroomNotice, NoticeKind } from "../../data/instructor-notice";
import { Icon, type IconName } from "../../components/Icon";

const ICONS: Record<NoticeKind, IconName> = {
  code: "code",
  terminal: "terminal",
  resource: "link",
  browser: "external-link",
};

export function NoticeToast(props: { notice: ClassroomNotice | null }): JSX.Element {
  return (
    <div
      role="status"
      aria-live="polite"
      class="absolute flex justify-center"
      style={{ top: "12px", left: 0, right: 0, "z-index": 40, "pointer-events": "none" }}
    >
      <Show when={props.notice}>
        {(notice) => (
          <div
            class="flex items-center rounded-full"
            data-notice={notice().kind}
            style={{
              gap: "8px",
              "max-width": "480px",
              padding: "6px 14px",
              background: "var(--color-surface)",
              border: "1px solid var(--color-border)",
              "box-shadow": "0 4px 16px rgba(0,0,0,0.35)",
              animation: "notice-in 0.2s ease-out",
            }}
          >
            <Icon name={ICONS[notice().kind] ?? "code"} size={13} color="var(--color-teal)" class="flex-shrink-0" />
            <span class="overflow-hidden whitespace-nowrap text-ellipsis" style={{ "font-size": "12px", color: "var(--color-fg)" }}>
              {notice().text}
            </span>
          </div>
        )}
      </Show>
    </div>
  );
}

// The lobby header's switch for class-start notifications: a bell while they are on, a crossed
// bell while off; a toggle button for screen readers.
import { createSignal, type JSX } from "solid-js";
import { Icon } from "../../components/Icon";
import { classNoticesEnabled, toggleClassNotices } from "./class-notices-setting";

export const classNoticesLabel = (enabled: boolean): string =>
  enabled ? "Turn off class start notifications" : "Turn on class start notifications";

export function ClassNoticesButton(): JSX.Element {
  const [hovered, setHovered] = createSignal(false);
  return (
    <button
      type="button"
      class="flex items-center justify-center flex-shrink-0 cursor-pointer transition-colors"
      title={classNoticesLabel(classNoticesEnabled())}
      aria-label="Class start notifications"
      aria-pressed={classNoticesEnabled()}
      onClick={() => toggleClassNotices()}
      onMouseEnter={() => setHovered(true)}
      onMouseLeave={() => setHovered(false)}
      style={{
        width: "32px",
        height: "32px",
        border: "1px solid var(--color-border)",
        "border-radius": "8px",
        background: "none",
        color: hovered() ? "var(--color-fg)" : "var(--color-fg-muted)",
      }}
    >
      <Icon name={classNoticesEnabled() ? "bell" : "bell-off"} size={14} />
    </button>
  );
}

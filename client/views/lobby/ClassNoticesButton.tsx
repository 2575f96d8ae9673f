// The lobby header's switch for class-start notifications: a bell while they are on, a crossed
// bell while off; a toggle button for screen readers.
import type { JSX } from "solid-js";
import { Icon } from "../../components/Icon";
import { classNoticesEnabled, toggleClassNotices } from "./class-notices-setting";

export const classNoticesLabel = (enabled: boolean): string =>
  enabled ? "Turn off class start notifications" : "Turn on class start notifications";

export function ClassNoticesButton(): JSX.Element {
  return (
    <button
      type="button"
      class="icon-button hover-fg transition-colors"
      title={classNoticesLabel(classNoticesEnabled())}
      aria-label="Class start notifications"
      aria-pressed={classNoticesEnabled()}
      onClick={() => toggleClassNotices()}
    >
      <Icon name={classNoticesEnabled() ? "bell" : "bell-off"} size={14} />
    </button>
  );
}

// The student's choice whether a class going live is announced on the desktop: reactive, kept in
// the page's local storage (independent of who is signed in) once the student changes it.
import { createSignal, type Accessor } from "solid-js";
import { CLASS_NOTICES_STORAGE_KEY, classNoticesFromStored, classNoticesStored } from "./class-start-rule";

export interface ClassNoticesSetting {
  enabled: Accessor<boolean>;
  toggle(): void;
}

export function createClassNoticesSetting(storage: Pick<Storage, "getItem" | "setItem">): ClassNoticesSetting {
  const [enabled, setEnabled] = createSignal(classNoticesFromStored(read(storage)));
  const toggle = () => {
    const next = !enabled();
    setEnabled(next);
    try {
      storage.setItem(CLASS_NOTICES_STORAGE_KEY, classNoticesStored(next));
    } catch (error) {
      // Storage can be unavailable; the choice then holds for this run only.
      console.error("Storing the class notification setting failed:", error);
    }
  };
  return { enabled, toggle };
}

function read(storage: Pick<Storage, "getItem">): string | null {
  try {
    return storage.getItem(CLASS_NOTICES_STORAGE_KEY);
  } catch {
    return null;
  }
}

const setting = createClassNoticesSetting(localStorage);

/** Whether class-start notifications are on; reactive. */
export const classNoticesEnabled = setting.enabled;
/** Turns them off or on again and remembers it. */
export const toggleClassNotices = setting.toggle;

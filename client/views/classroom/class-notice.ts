import { LOAD_FAILED_NOTICE, type ConnectionNotice } from "../../components/connection-notice";

// What the classroom tells the student about its link to the class, most pressing first. The
// live screen's pill says "Reconnecting…" itself, so the line repeats it only on the waiting screen.

export interface ClassNoticeInputs {
  /** The connection has been lost for longer than a blip. */
  connectionLost: boolean;
  /** The session or broadcast subscription keeps being refused or cancelled. */
  classUnreachable: boolean;
  /** The course or its lessons could not be read. */
  loadFailed: boolean;
  /** The live screen is shown (its pill speaks of the connection). */
  liveScreen: boolean;
}


export const CLASS_UNREACHABLE_TEXT = "Can't reach the class — trying again";
export const RECONNECTING_TEXT = "Reconnecting…";

export function classNotice(inputs: ClassNoticeInputs): ConnectionNotice | null {
  if (inputs.loadFailed) return LOAD_FAILED_NOTICE;
  if (inputs.classUnreachable) return { text: CLASS_UNREACHABLE_TEXT, retry: false };
  if (inputs.connectionLost && !inputs.liveScreen) return { text: RECONNECTING_TEXT, retry: false };
  return null;
}

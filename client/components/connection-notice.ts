// What a course view's notice line says (see ConnectionNoticeLine.tsx).

export interface ConnectionNotice {
  text: string;
  /** The line offers "Try again". */
  retry: boolean;
}

/** A course view whose course or lessons could not be read. */
export const LOAD_FAILED_NOTICE: ConnectionNotice = { text: "Couldn't load the lessons.", retry: true };

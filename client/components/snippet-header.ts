// What the snippet panel's header shows at a given width, so that it always stays on one line: the
// full labels where there is room, then a shorter "Insert", then the buttons as icons alone, then
// a short title. Shortened or hidden words stay the controls' and the panel's accessible names.

export const SNIPPET_TITLE = "Code from instructor";
export const INSERT_LABEL = "Insert into terminal";

export interface SnippetHeaderLabels {
  /** The title shown; the panel's name is always the full title. */
  title: string;
  /** The words on the insert button, or null for its icon alone. */
  insert: string | null;
  /** Whether the copy button shows "Copy" / "Copied" beside its icon. */
  copyWords: boolean;
}

/**
 * The narrowest header width (px) at which each set of labels fits on one line beside a language
 * as long as "javascript" and a button saying "Copied": measured in the web engine at 581, 497,
 * 410 and 302 px with the generic sans-serif, 541, 470, 392 and 300 px with Inter, and given some
 * 7 % more for other fonts. Widest first; below the last, the title gives way with an ellipsis.
 */
export const SNIPPET_HEADER_STEPS: readonly { minWidth: number; labels: SnippetHeaderLabels }[] = [
  { minWidth: 620, labels: { title: SNIPPET_TITLE, insert: INSERT_LABEL, copyWords: true } },
  { minWidth: 530, labels: { title: SNIPPET_TITLE, insert: "Insert", copyWords: true } },
  { minWidth: 440, labels: { title: SNIPPET_TITLE, insert: null, copyWords: false } },
  { minWidth: 0, labels: { title: "Code", insert: null, copyWords: false } },
];

/** The labels for a header `width` px wide; the full ones while the width is not known (null). */
export function snippetHeaderLabels(width: number | null): SnippetHeaderLabels {
  if (width === null) return SNIPPET_HEADER_STEPS[0]!.labels;
  return (SNIPPET_HEADER_STEPS.find((step) => width >= step.minWidth) ?? SNIPPET_HEADER_STEPS.at(-1)!).labels;
}

// Syntax colouring for pushed code snippets: code text in, HTML for the inside of a code block out.
//
// The code is escaped first. Comments and strings are then claimed together in one left-to-right
// scan, so whichever opens first wins: "//" or "#" inside a quoted string stays string, and a
// quote inside a comment stays comment. (HTML differs: a quote in the text between tags is just
// text, so its comments are found first, stepping over the quoted values inside tags.) The
// remaining rules (keywords, numbers, types; HTML's tags, attributes and then strings) each claim
// pieces of the text still unclaimed, in a fixed order, never re-claiming what an earlier rule
// holds. Every rule is a hand-written left-to-right scan:
// no regular expression that could backtrack, and a string or comment that never closes is given
// up for the rest of the text at the first failed scan, so the work stays linear in the length of
// the code.

export type TokenKind = "keyword" | "string" | "comment" | "number" | "type" | "property";

const KEYWORDS: Record<string, readonly string[]> = {
  javascript: [
    "async", "await", "break", "case", "catch", "class", "const", "default", "else", "export", "extends", "finally",
    "for", "function", "if", "import", "let", "new", "return", "switch", "throw", "try", "while",
  ],
  typescript: [
    "as", "async", "await", "break", "case", "catch", "class", "const", "default", "else", "enum", "export", "extends",
    "finally", "for", "function", "if", "implements", "import", "interface", "let", "new", "private", "public",
    "readonly", "return", "switch", "throw", "try", "type", "while",
  ],
  python: [
    "and", "as", "class", "def", "elif", "else", "False", "for", "from", "if", "import", "in", "None", "not", "or",
    "print", "return", "True", "while",
  ],
  rust: [
    "async", "await", "const", "enum", "fn", "for", "if", "impl", "let", "loop", "match", "mod", "mut", "pub", "return",
    "Self", "self", "struct", "trait", "use", "where", "while",
  ],
  html: [],
  css: ["@media", "@supports", "display", "flex", "grid", "padding", "margin", "color", "background", "border"],
  shell: [
    "cd", "chmod", "echo", "export", "if", "fi", "for", "git", "ls", "mkdir", "node", "npm", "pnpm", "printf", "pwd",
    "while",
  ],
};

const KEYWORD_SETS = new Map(Object.entries(KEYWORDS).map(([language, words]) => [language, new Set(words)]));

/** The languages with keyword colours, as a snippet's `language` names them. */
export const HIGHLIGHT_LANGUAGES = Object.keys(KEYWORDS);

interface Piece {
  start: number;
  end: number;
  kind: TokenKind;
}

/** Scans one stretch of unclaimed text [from, to) and reports what it claims, left to right. */
type Rule = (text: string, from: number, to: number, claim: (start: number, end: number, kind: TokenKind) => void) => void;

/** A scan whose every claim is of one kind. */
type GapScanner = (text: string, from: number, to: number, claim: (start: number, end: number) => void) => void;

const claiming =
  (kind: TokenKind, scan: GapScanner): Rule =>
  (text, from, to, claim) =>
    scan(text, from, to, (start, end) => claim(start, end, kind));

const isDigit = (c: string | undefined) => c !== undefined && c >= "0" && c <= "9";
const isUpper = (c: string | undefined) => c !== undefined && c >= "A" && c <= "Z";
const isLetter = (c: string | undefined) => c !== undefined && ((c >= "a" && c <= "z") || isUpper(c));
const isWordChar = (c: string | undefined) => isLetter(c) || isDigit(c) || c === "_";
const isSpace = (c: string | undefined) => c !== undefined && /\s/.test(c);

/** True when no letter, digit or underscore stands directly before `start` or at `end`. */
function standsAlone(text: string, start: number, end: number): boolean {
  return !isWordChar(text[start - 1]) && !isWordChar(text[end]);
}

function escapeCode(code: string): string {
  return code.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;").replace(/\t/g, "  ");
}

/** How one comment or string opens, what it claims as, and how it closes. */
interface Opener {
  open: string;
  kind: "comment" | "string";
  /** "line": to the end of the line; "quote": to the next unescaped `open`; otherwise this text, inclusive. */
  close: "line" | "quote" | string;
}

const lineComment = (open: string): Opener => ({ open, kind: "comment", close: "line" });
const blockComment = (open: string, close: string): Opener => ({ open, kind: "comment", close });
const quoted = (quote: string): Opener => ({ open: quote, kind: "string", close: "quote" });

/** End of the piece `opener` opens at `at`, or -1 when it never closes before `to`. */
function closingEnd(text: string, at: number, to: number, opener: Opener): number {
  let j = at + opener.open.length;
  if (opener.close === "line") {
    while (j < to && text[j] !== "\n" && text[j] !== "\r") j++;
    return j;
  }
  if (opener.close === "quote") {
    // A backslash escapes the next character; the string may run across line ends.
    while (j < to) {
      if (text[j] === "\\") j += 2;
      else if (text.startsWith(opener.open, j) && j + opener.open.length <= to) return j + opener.open.length;
      else j++;
    }
    return -1;
  }
  const found = text.indexOf(opener.close, j);
  return found < 0 || found + opener.close.length > to ? -1 : found + opener.close.length;
}

/**
 * Comments and strings in one scan: at each place the first of `openers` that starts there opens
 * its piece, which is claimed whole, and the scan resumes after it. An opener that fails to close
 * is dropped for the rest of the stretch: a later copy of it could not close either (a quote's
 * scan for its close falls into step with the failed one at the first character it did not skip,
 * and a fixed closing text that is absent stays absent), so each opener fails at most once.
 */
function commentsAndStrings(openers: readonly Opener[]): Rule {
  return (text, from, to, claim) => {
    const unclosed = new Set<Opener>();
    const firstCharacters = new Set(openers.map((o) => o.open[0]));
    let i = from;
    while (i < to) {
      const opener = firstCharacters.has(text[i])
        ? openers.find((o) => !unclosed.has(o) && i + o.open.length <= to && text.startsWith(o.open, i))
        : undefined;
      if (opener === undefined) {
        i++;
        continue;
      }
      const end = closingEnd(text, i, to, opener);
      if (end < 0) {
        unclosed.add(opener);
        i++;
      } else {
        claim(i, end, opener.kind);
        i = end;
      }
    }
  };
}

/**
 * HTML comments, from "&lt;!--" to the next "--&gt;". Inside a tag, a quoted attribute value is
 * stepped over so that a comment opener inside it stays part of the value (the string rule
 * claims the value later); in text between tags a quote is ordinary text and a comment opens.
 */
const htmlComments: Rule = (text, from, to, claim) => {
  const comment = blockComment("&lt;!--", "--&gt;");
  const values = [quoted('"'), quoted("'")];
  const unclosed = new Set<Opener>();
  let inTag = false;
  let i = from;
  while (i < to) {
    if (inTag) {
      if (text.startsWith("&gt;", i)) {
        inTag = false;
        i += 4;
        continue;
      }
      const value = values.find((v) => !unclosed.has(v) && text.startsWith(v.open, i));
      const end = value === undefined ? -1 : closingEnd(text, i, to, value);
      if (value !== undefined && end < 0) unclosed.add(value);
      i = end < 0 ? i + 1 : end;
      continue;
    }
    const tagEnd = tagOpenerEnd(text, i, to);
    if (tagEnd > 0) {
      inTag = true;
      i = tagEnd;
      continue;
    }
    if (!unclosed.has(comment) && text.startsWith(comment.open, i)) {
      const end = closingEnd(text, i, to, comment);
      if (end < 0) unclosed.add(comment);
      else {
        claim(i, end, "comment");
        i = end;
        continue;
      }
    }
    i++;
  }
};

function keywords(words: ReadonlySet<string>): GapScanner {
  return (text, from, to, claim) => {
    let i = from;
    while (i < to) {
      const startsWord = isWordChar(text[i]) || (text[i] === "@" && isWordChar(text[i + 1]));
      if (!startsWord || isWordChar(text[i - 1])) {
        i++;
        continue;
      }
      let end = i + 1;
      while (end < to && isWordChar(text[end])) end++;
      if (words.has(text.slice(i, end)) && standsAlone(text, i, end)) claim(i, end);
      i = end;
    }
  };
}

/** A digit, then digits or underscores, optionally "." and digits, standing as a whole word. */
const numbers: GapScanner = (text, from, to, claim) => {
  let i = from;
  while (i < to) {
    if (!isDigit(text[i]) || isWordChar(text[i - 1])) {
      i++;
      continue;
    }
    let whole = i + 1;
    while (whole < to && (isDigit(text[whole]) || text[whole] === "_")) whole++;
    let fraction = -1;
    if (text[whole] === "." && whole + 1 < to && isDigit(text[whole + 1])) {
      fraction = whole + 2;
      while (fraction < to && isDigit(text[fraction])) fraction++;
    }
    if (fraction > 0 && standsAlone(text, i, fraction)) {
      claim(i, fraction);
      i = fraction;
    } else {
      // Without its fraction the number may still stand alone ("1" of "1.5e3"); the fraction's
      // digits are looked at afresh, as they follow a ".".
      if (standsAlone(text, i, whole)) claim(i, whole);
      i = whole;
    }
  }
};

/** A capital letter, then letters, digits or underscores, standing as a whole word. */
const types: GapScanner = (text, from, to, claim) => {
  let i = from;
  while (i < to) {
    if (!isWordChar(text[i])) {
      i++;
      continue;
    }
    let end = i + 1;
    while (end < to && isWordChar(text[end])) end++;
    if (isUpper(text[i]) && standsAlone(text, i, end)) claim(i, end);
    i = end;
  }
};

/** End of the tag opener at `at` ("&lt;" or "&lt;/", a letter, then letters, digits, "_", ":" or "-"), or -1. */
function tagOpenerEnd(text: string, at: number, to: number): number {
  if (!text.startsWith("&lt;", at)) return -1;
  let name = at + 4;
  if (text[name] === "/") name++;
  if (name >= to || !isLetter(text[name])) return -1;
  let end = name + 1;
  while (end < to && (isWordChar(text[end]) || text[end] === ":" || text[end] === "-")) end++;
  return end;
}

const tagOpeners: GapScanner = (text, from, to, claim) => {
  let i = from;
  while (i < to) {
    const end = tagOpenerEnd(text, i, to);
    if (end < 0) {
      i++;
      continue;
    }
    claim(i, end);
    i = end;
  }
};

/** A white-space character, then letters, "-" or ":", then "=". */
const attributeNames: GapScanner = (text, from, to, claim) => {
  let i = from;
  while (i < to) {
    if (!isSpace(text[i])) {
      i++;
      continue;
    }
    let end = i + 1;
    while (end < to && (isLetter(text[end]) || text[end] === "-" || text[end] === ":")) end++;
    if (end > i + 1 && end < to && text[end] === "=") {
      claim(i, end + 1);
      i = end + 1;
    } else {
      i = Math.max(i + 1, end);
    }
  }
};

const QUOTES = [quoted("`"), quoted('"'), quoted("'")];

function rulesFor(language: string): Rule[] {
  const words = KEYWORD_SETS.get(language);
  if (language === "html") {
    return [
      htmlComments,
      claiming("keyword", tagOpeners),
      claiming("property", attributeNames),
      commentsAndStrings([quoted('"'), quoted("'")]),
      claiming("number", numbers),
      claiming("type", types),
    ];
  }
  let openers: Opener[];
  if (language === "python") {
    openers = [lineComment("#"), quoted('"""'), quoted("'''"), quoted('"'), quoted("'")];
  } else if (language === "shell") {
    openers = [lineComment("#"), ...QUOTES];
  } else if (language === "css") {
    openers = [blockComment("/*", "*/"), ...QUOTES];
  } else {
    openers = [lineComment("//"), blockComment("/*", "*/"), ...QUOTES];
  }
  return [
    commentsAndStrings(openers),
    ...(words && words.size > 0 ? [claiming("keyword", keywords(words))] : []),
    claiming("number", numbers),
    claiming("type", types),
  ];
}

/** Runs one rule over every stretch the earlier rules left unclaimed; returns all pieces in order. */
function applyRule(text: string, claimed: Piece[], scan: Rule): Piece[] {
  const found: Piece[] = [];
  const claim = (start: number, end: number, kind: TokenKind) => found.push({ start, end, kind });
  let from = 0;
  for (const piece of claimed) {
    if (piece.start > from) scan(text, from, piece.start, claim);
    from = piece.end;
  }
  if (from < text.length) scan(text, from, text.length, claim);
  if (found.length === 0) return claimed;

  const merged: Piece[] = [];
  let a = 0;
  let b = 0;
  while (a < claimed.length || b < found.length) {
    if (b >= found.length || (a < claimed.length && claimed[a].start < found[b].start)) merged.push(claimed[a++]);
    else merged.push(found[b++]);
  }
  return merged;
}

/**
 * HTML for the inside of a code block: the code escaped, with every claimed piece wrapped in
 * `<span class="token {kind}">`. A snippet without a language is JavaScript; a language not in
 * the table gets "//" and "/* *\/" comments, strings, numbers and types but no keywords.
 */
export function highlightCode(code: string, language?: string | null): string {
  const source = typeof code === "string" ? code : "";
  const name = typeof language === "string" && language !== "" ? language : "javascript";
  const text = escapeCode(source);
  let pieces: Piece[] = [];
  for (const rule of rulesFor(name)) pieces = applyRule(text, pieces, rule);

  if (text === "") return "&nbsp;";
  const parts: string[] = [];
  let at = 0;
  for (const piece of pieces) {
    parts.push(text.slice(at, piece.start), `<span class="token ${piece.kind}">`, text.slice(piece.start, piece.end), "</span>");
    at = piece.end;
  }
  parts.push(text.slice(at));
  return parts.join("");
}

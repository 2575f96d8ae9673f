// Syntax colouring for pushed code snippets: code text in, HTML for the inside of a code block out.
//
// The code is escaped first; then each rule claims pieces of the escaped text, in a fixed order,
// and a later rule never claims text an earlier one already holds (so "//" inside a quoted string
// still starts a comment, because comments are claimed before strings). Every rule is a
// hand-written left-to-right scan over the text not yet claimed: no regular expression that could
// backtrack, and an unterminated string or comment is given up for the rest of its stretch at the
// first failed scan, so the work stays linear in the length of the code.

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
type GapScanner = (text: string, from: number, to: number, claim: (start: number, end: number) => void) => void;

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

/** From `marker` to the end of the line. */
function lineComments(marker: string): GapScanner {
  return (text, from, to, claim) => {
    let i = from;
    while (i + marker.length <= to) {
      if (!text.startsWith(marker, i)) {
        i++;
        continue;
      }
      let end = i + marker.length;
      while (end < to && text[end] !== "\n" && text[end] !== "\r") end++;
      claim(i, end);
      i = end;
    }
  };
}

/** From `open` to the next `close`; one without a close claims nothing. */
function delimited(open: string, close: string): GapScanner {
  return (text, from, to, claim) => {
    let i = from;
    while (i + open.length <= to) {
      if (!text.startsWith(open, i)) {
        i++;
        continue;
      }
      let end = i + open.length;
      while (end + close.length <= to && !text.startsWith(close, end)) end++;
      if (end + close.length > to) return; // no close left in this stretch, so no later open has one either
      claim(i, end + close.length);
      i = end + close.length;
    }
  };
}

/**
 * Quoted strings: at each place the first of `quotes` that starts there opens a string, which runs
 * to the next unescaped copy of the same quote (a backslash escapes the next character), across
 * line ends. When one scan finds no closing quote, no later opening of that quote in the same
 * stretch can find one either (its scan falls into step with the failed one), so that quote is
 * dropped for the rest of the stretch.
 */
function quotedStrings(quotes: readonly string[]): GapScanner {
  return (text, from, to, claim) => {
    const unterminated = new Set<string>();
    let i = from;
    while (i < to) {
      let quote: string | undefined;
      for (const q of quotes) {
        if (!unterminated.has(q) && i + q.length <= to && text.startsWith(q, i)) {
          quote = q;
          break;
        }
      }
      if (quote === undefined) {
        i++;
        continue;
      }
      let j = i + quote.length;
      let closed = -1;
      while (j < to) {
        if (text[j] === "\\") j += 2;
        else if (j + quote.length <= to && text.startsWith(quote, j)) {
          closed = j + quote.length;
          break;
        } else j++;
      }
      if (closed < 0) {
        unterminated.add(quote);
        i++;
      } else {
        claim(i, closed);
        i = closed;
      }
    }
  };
}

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

/** "&lt;" or "&lt;/", a letter, then letters, digits, "_", ":" or "-". */
const tagOpeners: GapScanner = (text, from, to, claim) => {
  let i = from;
  while (i < to) {
    if (!text.startsWith("&lt;", i) || i + 4 > to) {
      i++;
      continue;
    }
    let name = i + 4;
    if (text[name] === "/") name++;
    if (name >= to || !isLetter(text[name])) {
      i++;
      continue;
    }
    let end = name + 1;
    while (end < to && (isWordChar(text[end]) || text[end] === ":" || text[end] === "-")) end++;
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

type Rule = [TokenKind, GapScanner];

const ANY_QUOTE = ["`", '"', "'"];
const C_COMMENTS: Rule[] = [
  ["comment", lineComments("//")],
  ["comment", delimited("/*", "*/")],
];
const HASH_COMMENTS: Rule[] = [["comment", lineComments("#")]];

function rulesFor(language: string): Rule[] {
  const words = KEYWORD_SETS.get(language);
  if (language === "html") {
    return [
      ["comment", delimited("&lt;!--", "--&gt;")],
      ["keyword", tagOpeners],
      ["property", attributeNames],
      ["string", quotedStrings(['"', "'"])],
      ["number", numbers],
      ["type", types],
    ];
  }
  let commentsAndStrings: Rule[];
  if (language === "python") {
    commentsAndStrings = [
      ...HASH_COMMENTS,
      ["string", quotedStrings(['"""', "'''"])],
      ["string", quotedStrings(['"', "'"])],
    ];
  } else if (language === "shell") {
    commentsAndStrings = [...HASH_COMMENTS, ["string", quotedStrings(ANY_QUOTE)]];
  } else if (language === "css") {
    commentsAndStrings = [["comment", delimited("/*", "*/")], ["string", quotedStrings(ANY_QUOTE)]];
  } else {
    commentsAndStrings = [...C_COMMENTS, ["string", quotedStrings(ANY_QUOTE)]];
  }
  return [
    ...commentsAndStrings,
    ...(words && words.size > 0 ? [["keyword", keywords(words)] as Rule] : []),
    ["number", numbers],
    ["type", types],
  ];
}

/** Runs one rule over every stretch the earlier rules left unclaimed; returns all pieces in order. */
function applyRule(text: string, claimed: Piece[], [kind, scan]: Rule): Piece[] {
  const found: Piece[] = [];
  const claim = (start: number, end: number) => found.push({ start, end, kind });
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

// The Cloud Firestore security rules language, parsed into a tree: rules_version,
// `service cloud.firestore`, nested `match` blocks with path patterns, functions with
// `let` bindings, `allow` statements and the expression language. Every node keeps its
// line so that problems can be reported where they are written.

export class RulesSyntaxError extends Error {
  constructor(
    readonly line: number,
    readonly problem: string,
  ) {
    super(`line ${line}: ${problem}`);
    this.name = "RulesSyntaxError";
  }
}

export type Expr =
  | { kind: "literal"; line: number; value: null | boolean | bigint | number | string }
  | { kind: "ident"; line: number; name: string }
  | { kind: "list"; line: number; items: Expr[] }
  | { kind: "map"; line: number; entries: { key: Expr; value: Expr }[] }
  | { kind: "path"; line: number; segments: PathLiteralSegment[] }
  | { kind: "member"; line: number; target: Expr; name: string }
  | { kind: "index"; line: number; target: Expr; index: Expr }
  | { kind: "slice"; line: number; target: Expr; from: Expr | null; to: Expr | null }
  | { kind: "call"; line: number; callee: Expr; args: Expr[] }
  | { kind: "unary"; line: number; op: "!" | "-"; operand: Expr }
  | { kind: "binary"; line: number; op: BinaryOp; left: Expr; right: Expr }
  | { kind: "is"; line: number; operand: Expr; type: string }
  | { kind: "conditional"; line: number; test: Expr; then: Expr; otherwise: Expr };

export type BinaryOp = "||" | "&&" | "==" | "!=" | "<" | "<=" | ">" | ">=" | "in" | "+" | "-" | "*" | "/" | "%";

/** A segment of a path literal such as /databases/$(database)/documents/x: text or $(expression). */
export type PathLiteralSegment = { text: string } | { expr: Expr };

/** A segment of a match pattern: literal text, {name} (one segment) or {name=**} (any number). */
export type PatternSegment = { literal: string } | { single: string } | { recursive: string };

export type Method = "read" | "write" | "get" | "list" | "create" | "update" | "delete";

export interface Allow {
  line: number;
  methods: Method[];
  condition: Expr | null;
}

export interface RulesFunction {
  line: number;
  name: string;
  params: string[];
  lets: { line: number; name: string; value: Expr }[];
  body: Expr;
}

export interface MatchBlock {
  line: number;
  pattern: PatternSegment[];
  functions: RulesFunction[];
  allows: Allow[];
  matches: MatchBlock[];
}

export interface RulesFile {
  version: 1 | 2;
  functions: RulesFunction[];
  matches: MatchBlock[];
}

const METHODS: readonly string[] = ["read", "write", "get", "list", "create", "update", "delete"];
export const TYPE_NAMES: readonly string[] = ["bool", "bytes", "duration", "float", "int", "latlng", "list", "map", "map_diff", "number", "path", "set", "string", "timestamp", "constraint"];

class Scanner {
  pos = 0;
  line = 1;

  constructor(readonly text: string) {}

  /** Skips white space and comments. */
  skip(): void {
    for (;;) {
      const c = this.text[this.pos];
      if (c === "\n") {
        this.line++;
        this.pos++;
      } else if (c === " " || c === "\t" || c === "\r") {
        this.pos++;
      } else if (c === "/" && this.text[this.pos + 1] === "/") {
        while (this.pos < this.text.length && this.text[this.pos] !== "\n") this.pos++;
      } else if (c === "/" && this.text[this.pos + 1] === "*") {
        const end = this.text.indexOf("*/", this.pos + 2);
        if (end === -1) throw new RulesSyntaxError(this.line, "comment not closed (*/ missing)");
        for (let i = this.pos; i < end; i++) if (this.text[i] === "\n") this.line++;
        this.pos = end + 2;
      } else {
        return;
      }
    }
  }

  atEnd(): boolean {
    this.skip();
    return this.pos >= this.text.length;
  }

  peek(s: string): boolean {
    this.skip();
    return this.text.startsWith(s, this.pos);
  }

  /** Takes `s` if it comes next (a word only when not followed by more word characters). */
  take(s: string): boolean {
    if (!this.peek(s)) return false;
    if (/\w$/.test(s) && /\w/.test(this.text[this.pos + s.length] ?? "")) return false;
    this.pos += s.length;
    return true;
  }

  expect(s: string, what = `"${s}"`): void {
    if (!this.take(s)) throw new RulesSyntaxError(this.line, `expected ${what}, found ${this.describeNext()}`);
  }

  describeNext(): string {
    this.skip();
    if (this.pos >= this.text.length) return "the end of the file";
    const word = /^[A-Za-z_][\w]*|^\S/.exec(this.text.slice(this.pos))![0];
    return `"${word}"`;
  }

  ident(what = "a name"): string {
    this.skip();
    const m = /^[A-Za-z_][A-Za-z0-9_]*/.exec(this.text.slice(this.pos));
    if (!m) throw new RulesSyntaxError(this.line, `expected ${what}, found ${this.describeNext()}`);
    this.pos += m[0].length;
    return m[0];
  }

  peekIdent(): string | null {
    this.skip();
    return /^[A-Za-z_][A-Za-z0-9_]*/.exec(this.text.slice(this.pos))?.[0] ?? null;
  }

  string(): string {
    this.skip();
    const quote = this.text[this.pos];
    if (quote !== "'" && quote !== '"') throw new RulesSyntaxError(this.line, `expected a string, found ${this.describeNext()}`);
    let out = "";
    for (let i = this.pos + 1; i < this.text.length; i++) {
      const c = this.text[i];
      if (c === quote) {
        this.pos = i + 1;
        return out;
      }
      if (c === "\n") break;
      if (c === "\\") {
        const n = this.text[++i];
        const escapes: Record<string, string> = { n: "\n", t: "\t", r: "\r", "\\": "\\", "'": "'", '"': '"', "0": "\0" };
        if (n === "u") {
          out += String.fromCharCode(parseInt(this.text.slice(i + 1, i + 5), 16));
          i += 4;
        } else if (n in escapes) out += escapes[n];
        // Unknown escapes keep their backslash: regular expressions in strings rely on it.
        else out += "\\" + n;
      } else {
        out += c;
      }
    }
    throw new RulesSyntaxError(this.line, "string not closed");
  }
}

export function parseRules(text: string): RulesFile {
  const s = new Scanner(text);
  let version: 1 | 2 = 1;
  if (s.take("rules_version")) {
    s.expect("=");
    const line = s.line;
    const v = s.string();
    if (v !== "1" && v !== "2") throw new RulesSyntaxError(line, `unknown rules_version '${v}' (known: '1', '2')`);
    version = v === "2" ? 2 : 1;
    s.expect(";");
  }
  if (!s.take("service")) throw new RulesSyntaxError(s.line, `expected "service cloud.firestore", found ${s.describeNext()}`);
  const line = s.line;
  const service = `${s.ident("a service name")}${s.take(".") ? "." + s.ident("a service name") : ""}`;
  if (service !== "cloud.firestore") throw new RulesSyntaxError(line, `unknown service "${service}" (only cloud.firestore is known)`);
  s.expect("{");
  const body = parseBlockBody(s, version);
  s.expect("}");
  if (!s.atEnd()) throw new RulesSyntaxError(s.line, `unexpected ${s.describeNext()} after the service block`);
  if (body.allows.length > 0) throw new RulesSyntaxError(body.allows[0].line, "allow statements belong inside a match block");
  return { version, functions: body.functions, matches: body.matches };
}

function parseBlockBody(s: Scanner, version: 1 | 2): Omit<MatchBlock, "line" | "pattern"> {
  const block: Omit<MatchBlock, "line" | "pattern"> = { functions: [], allows: [], matches: [] };
  while (!s.peek("}") && !s.atEnd()) {
    const line = s.line;
    const word = s.peekIdent();
    if (word === "match") {
      s.take("match");
      const pattern = parsePattern(s, version);
      s.expect("{");
      const inner = parseBlockBody(s, version);
      s.expect("}");
      block.matches.push({ line, pattern, ...inner });
    } else if (word === "function") {
      s.take("function");
      block.functions.push(parseFunction(s, line));
    } else if (word === "allow") {
      s.take("allow");
      block.allows.push(parseAllow(s, line));
    } else {
      throw new RulesSyntaxError(line, `unknown statement ${s.describeNext()} (expected match, function or allow)`);
    }
  }
  return block;
}

function parsePattern(s: Scanner, version: 1 | 2): PatternSegment[] {
  s.skip();
  const line = s.line;
  const segments: PatternSegment[] = [];
  while (s.text[s.pos] === "/") {
    s.pos++;
    if (s.text[s.pos] === "{") {
      const m = /^\{([A-Za-z_][A-Za-z0-9_]*)(=\*\*)?\}/.exec(s.text.slice(s.pos));
      if (!m) throw new RulesSyntaxError(line, "a wildcard is written {name} or {name=**}");
      segments.push(m[2] ? { recursive: m[1] } : { single: m[1] });
      s.pos += m[0].length;
    } else {
      const m = /^[^/{}\s]+/.exec(s.text.slice(s.pos));
      if (!m) throw new RulesSyntaxError(line, "empty segment in a match path");
      segments.push({ literal: m[0] });
      s.pos += m[0].length;
    }
  }
  if (segments.length === 0) throw new RulesSyntaxError(line, `expected a path such as /courses/{courseId}, found ${s.describeNext()}`);
  const recursive = segments.filter((x) => "recursive" in x).length;
  if (recursive > 1) throw new RulesSyntaxError(line, "a match path may hold one {name=**} wildcard only");
  if (recursive === 1 && version === 1 && !("recursive" in segments[segments.length - 1]))
    throw new RulesSyntaxError(line, "with rules_version '1' a {name=**} wildcard must end the match path");
  return segments;
}

function parseFunction(s: Scanner, line: number): RulesFunction {
  const name = s.ident("a function name");
  s.expect("(");
  const params: string[] = [];
  if (!s.take(")")) {
    do params.push(s.ident("a parameter name"));
    while (s.take(","));
    s.expect(")");
  }
  s.expect("{");
  const lets: RulesFunction["lets"] = [];
  while (s.peekIdent() === "let") {
    const letLine = s.line;
    s.take("let");
    const letName = s.ident("a variable name");
    s.expect("=");
    lets.push({ line: letLine, name: letName, value: parseExpr(s) });
    s.expect(";");
  }
  if (!s.take("return")) throw new RulesSyntaxError(s.line, `expected "let" or "return" in function ${name}, found ${s.describeNext()}`);
  const body = parseExpr(s);
  s.take(";");
  s.expect("}", `"}" closing function ${name}`);
  return { line, name, params, lets, body };
}

function parseAllow(s: Scanner, line: number): Allow {
  const methods: Method[] = [];
  do {
    const wordLine = s.line;
    const m = s.ident("a method (read, write, get, list, create, update, delete)");
    if (!METHODS.includes(m)) throw new RulesSyntaxError(wordLine, `unknown method "${m}" in allow (known: ${METHODS.join(", ")})`);
    methods.push(m as Method);
  } while (s.take(","));
  let condition: Expr | null = null;
  if (s.take(":")) {
    s.expect("if");
    condition = parseExpr(s);
  }
  s.expect(";");
  return { line, methods, condition };
}

// ---- expressions, lowest precedence first ----

function parseExpr(s: Scanner): Expr {
  const test = parseOr(s);
  if (!s.take("?")) return test;
  const then = parseExpr(s);
  s.expect(":");
  return { kind: "conditional", line: test.line, test, then, otherwise: parseExpr(s) };
}

function binaryLevel(ops: BinaryOp[], next: (s: Scanner) => Expr): (s: Scanner) => Expr {
  return (s) => {
    let left = next(s);
    for (;;) {
      const line = s.line;
      const op = ops.find((o) => s.take(o));
      if (!op) return left;
      left = { kind: "binary", line, op, left, right: next(s) };
    }
  };
}


function parseRelational(s: Scanner): Expr {
  let left = parseAdditive(s);
  for (;;) {
    const line = s.line;
    if (s.take("is")) {
      const typeLine = s.line;
      const type = s.ident("a type name");
      if (!TYPE_NAMES.includes(type)) throw new RulesSyntaxError(typeLine, `unknown type "${type}" after is`);
      left = { kind: "is", line, operand: left, type };
      continue;
    }
    // "<=" and ">=" are tried before "<" and ">".
    const op = (["<=", ">=", "<", ">", "in"] as BinaryOp[]).find((o) => s.take(o));
    if (!op) return left;
    left = { kind: "binary", line, op, left, right: parseAdditive(s) };
  }
}

const parseMultiplicative = binaryLevel(["*", "/", "%"], parseUnary);
const parseAdditive = binaryLevel(["+", "-"], parseMultiplicative);
const parseEquality = binaryLevel(["==", "!="], parseRelational);
const parseAnd = binaryLevel(["&&"], parseEquality);
const parseOr = binaryLevel(["||"], parseAnd);

function parseUnary(s: Scanner): Expr {
  const line = s.line;
  if (s.peek("!") && !s.peek("!=")) {
    s.take("!");
    return { kind: "unary", line, op: "!", operand: parseUnary(s) };
  }
  if (s.take("-")) return { kind: "unary", line, op: "-", operand: parseUnary(s) };
  return parsePostfix(s);
}

function parsePostfix(s: Scanner): Expr {
  let e = parsePrimary(s);
  for (;;) {
    const line = s.line;
    if (s.take(".")) {
      e = { kind: "member", line, target: e, name: s.ident("a field or method name") };
    } else if (s.take("(")) {
      e = { kind: "call", line, callee: e, args: parseArgs(s, ")") };
    } else if (s.take("[")) {
      const from = s.peek(":") ? null : parseExpr(s);
      if (s.take(":")) {
        const to = s.peek("]") ? null : parseExpr(s);
        s.expect("]");
        e = { kind: "slice", line, target: e, from, to };
      } else {
        s.expect("]");
        e = { kind: "index", line, target: e, index: from! };
      }
    } else {
      return e;
    }
  }
}

function parseArgs(s: Scanner, close: string): Expr[] {
  const args: Expr[] = [];
  if (s.take(close)) return args;
  do args.push(parseExpr(s));
  while (s.take(","));
  s.expect(close);
  return args;
}

function parsePrimary(s: Scanner): Expr {
  s.skip();
  const line = s.line;
  const c = s.text[s.pos];
  if (c === "(") {
    s.pos++;
    const e = parseExpr(s);
    s.expect(")");
    return e;
  }
  if (c === "[") {
    s.pos++;
    return { kind: "list", line, items: parseArgs(s, "]") };
  }
  if (c === "{") {
    s.pos++;
    const entries: { key: Expr; value: Expr }[] = [];
    if (!s.take("}")) {
      do {
        const key = parseExpr(s);
        s.expect(":");
        entries.push({ key, value: parseExpr(s) });
      } while (s.take(","));
      s.expect("}");
    }
    return { kind: "map", line, entries };
  }
  if (c === "'" || c === '"') return { kind: "literal", line, value: s.string() };
  if (c === "/") return parsePathLiteral(s);
  const number = /^(\d+\.\d*(?:[eE][+-]?\d+)?|\d+[eE][+-]?\d+|\.\d+|\d+)/.exec(s.text.slice(s.pos));
  if (number) {
    s.pos += number[0].length;
    const isFloat = /[.eE]/.test(number[0]);
    return { kind: "literal", line, value: isFloat ? Number(number[0]) : BigInt(number[0]) };
  }
  const word = s.peekIdent();
  if (word === null) throw new RulesSyntaxError(line, `expected an expression, found ${s.describeNext()}`);
  s.ident();
  if (word === "true" || word === "false") return { kind: "literal", line, value: word === "true" };
  if (word === "null") return { kind: "literal", line, value: null };
  return { kind: "ident", line, name: word };
}

function parsePathLiteral(s: Scanner): Expr {
  const line = s.line;
  const segments: PathLiteralSegment[] = [];
  while (s.text[s.pos] === "/") {
    s.pos++;
    if (s.text.startsWith("$(", s.pos)) {
      s.pos += 2;
      segments.push({ expr: parseExpr(s) });
      s.expect(")");
    } else {
      // "(default)", the default database's id, is the one segment with parentheses.
      const m = /^(\(default\)|[A-Za-z0-9_\-.~%@+]+)/.exec(s.text.slice(s.pos));
      if (!m) throw new RulesSyntaxError(line, "a path segment is text or $(expression)");
      segments.push({ text: m[0] });
      s.pos += m[0].length;
    }
  }
  return { kind: "path", line, segments };
}

// Evaluates rule expressions. A failing operation throws RulesError, and an allow
// condition that fails grants nothing. For a query the documents are not known, so a
// value read from one is UNKNOWN unless the query's equality filters fix it; `&&` and
// `||` decide without their undecided side when the other side settles the result
// (false && x, true || x), as the language does for errors.

import type { Expr, PathLiteralSegment, RulesFunction } from "./syntax.ts";
import {
  compare,
  DOCUMENT_FUNCTIONS,
  equal,
  FUNCTIONS,
  isType,
  METHODS,
  NAMESPACES,
  RDuration,
  RMap,
  RPath,
  RSet,
  RTimestamp,
  RulesError,
  typeName,
  UNKNOWN,
  type RValue,
  type Unknown,
} from "./values.ts";

/**
 * A document a query may return, known only through the query's equality filters:
 * `resource.data.status` is "published" when the query asks for status == "published".
 */
export class QueryDocument {
  constructor(
    /** Field paths (joined with ".") the filters fix, and their values. */
    readonly fixed: Map<string, RValue>,
    /** Where this value sits: [] for the resource itself, ["data", …] below it. */
    readonly at: string[] = [],
  ) {}

  member(name: string): Value {
    if (this.at.length === 0) return name === "data" ? new QueryDocument(this.fixed, ["data"]) : UNKNOWN;
    const path = [...this.at.slice(1), name].join(".");
    if (this.fixed.has(path)) return this.fixed.get(path)!;
    for (const key of this.fixed.keys()) if (key.startsWith(path + ".")) return new QueryDocument(this.fixed, [...this.at, name]);
    return UNKNOWN;
  }
}

export type Value = RValue | Unknown | QueryDocument;

export interface EvalContext {
  /** Variables in scope: wildcards, request, resource, parameters, let bindings. */
  vars: Map<string, Value>;
  functions: Map<string, RulesFunction>;
  /** The document at a path below /databases/{db}/documents: as a resource map, or null when absent. */
  readDocument(path: RPath, after: boolean): RMap | null;
  depth: number;
}

const MAX_CALL_DEPTH = 20;

const settled = (v: Value): v is RValue => v !== UNKNOWN && !(v instanceof QueryDocument);

function bool(v: RValue, what: string): boolean {
  if (typeof v !== "boolean") throw new RulesError(`${what} needs a bool, got ${typeName(v)}`);
  return v;
}

/** Evaluates one side of && or ||: its value, or what made it undecided. */
function attempt(e: Expr, ctx: EvalContext): { value: boolean } | { undecided: Unknown | RulesError } {
  try {
    const v = evaluate(e, ctx);
    if (!settled(v)) return { undecided: UNKNOWN };
    return { value: bool(v, "a logical operator") };
  } catch (err) {
    if (err instanceof RulesError) return { undecided: err };
    throw err;
  }
}

function undecided(u: Unknown | RulesError): Value {
  if (u === UNKNOWN) return UNKNOWN;
  throw u;
}

export function evaluate(e: Expr, ctx: EvalContext): Value {
  switch (e.kind) {
    case "literal":
      return e.value;
    case "ident": {
      if (!ctx.vars.has(e.name)) throw new RulesError(`unknown name ${e.name}`);
      return ctx.vars.get(e.name)!;
    }
    case "list": {
      const items = e.items.map((i) => evaluate(i, ctx));
      return items.every(settled) ? items : UNKNOWN;
    }
    case "map": {
      const entries = new Map<string, RValue>();
      for (const { key, value } of e.entries) {
        const k = evaluate(key, ctx);
        const v = evaluate(value, ctx);
        if (!settled(k) || !settled(v)) return UNKNOWN;
        if (typeof k !== "string") throw new RulesError(`map keys are strings, got ${typeName(k)}`);
        entries.set(k, v);
      }
      return new RMap(entries);
    }
    case "path":
      return pathLiteral(e.segments, ctx);
    case "member": {
      const target = evaluate(e.target, ctx);
      if (target === UNKNOWN) return UNKNOWN;
      if (target instanceof QueryDocument) return target.member(e.name);
      if (target instanceof RMap) {
        if (!target.entries.has(e.name)) throw new RulesError(`no field "${e.name}"`);
        return target.entries.get(e.name)!;
      }
      throw new RulesError(`${typeName(target)} has no field "${e.name}"`);
    }
    case "index": {
      const target = evaluate(e.target, ctx);
      const index = evaluate(e.index, ctx);
      if (target instanceof QueryDocument && typeof index === "string") return target.member(index);
      if (!settled(target) || !settled(index)) return UNKNOWN;
      return indexInto(target, index);
    }
    case "slice": {
      const target = evaluate(e.target, ctx);
      const from = e.from ? evaluate(e.from, ctx) : 0n;
      const to = e.to ? evaluate(e.to, ctx) : null;
      if (!settled(target) || !settled(from) || (to !== null && !settled(to))) return UNKNOWN;
      if (!Array.isArray(target) && typeof target !== "string") throw new RulesError(`cannot slice ${typeName(target)}`);
      if (typeof from !== "bigint" || (to !== null && typeof to !== "bigint")) throw new RulesError("slice bounds are ints");
      return target.slice(Number(from), to === null ? undefined : Number(to));
    }
    case "call":
      return call(e, ctx);
    case "unary": {
      const v = evaluate(e.operand, ctx);
      if (!settled(v)) return UNKNOWN;
      if (e.op === "!") return !bool(v, "!");
      if (typeof v === "bigint") return -v;
      if (typeof v === "number") return -v;
      if (v instanceof RDuration) return new RDuration(-v.nanos);
      throw new RulesError(`cannot negate ${typeName(v)}`);
    }
    case "binary":
      return binary(e.op, e.left, e.right, ctx);
    case "is": {
      const v = evaluate(e.operand, ctx);
      return settled(v) ? isType(v, e.type) : UNKNOWN;
    }
    case "conditional": {
      const test = evaluate(e.test, ctx);
      if (!settled(test)) return UNKNOWN;
      return bool(test, "?:") ? evaluate(e.then, ctx) : evaluate(e.otherwise, ctx);
    }
  }
}

function pathLiteral(segments: PathLiteralSegment[], ctx: EvalContext): Value {
  const out: string[] = [];
  for (const s of segments) {
    if ("text" in s) {
      out.push(s.text);
      continue;
    }
    const v = evaluate(s.expr, ctx);
    if (!settled(v)) return UNKNOWN;
    if (typeof v === "string") {
      // One interpolation is one segment: a "/" inside would name another document.
      if (v === "" || v.includes("/")) throw new RulesError(`"${v}" cannot be a path segment`);
      out.push(v);
    } else if (typeof v === "bigint") {
      out.push(String(v));
    } else if (v instanceof RPath) {
      out.push(...v.segments);
    } else {
      throw new RulesError(`${typeName(v)} cannot be a path segment`);
    }
  }
  return new RPath(out);
}

function indexInto(target: RValue, index: RValue): RValue {
  if (Array.isArray(target) || target instanceof RPath) {
    const items: RValue[] = Array.isArray(target) ? target : target.segments;
    if (typeof index !== "bigint") throw new RulesError("list indexes are ints");
    const i = Number(index);
    if (i < 0 || i >= items.length) throw new RulesError(`index ${i} out of range`);
    return items[i];
  }
  if (target instanceof RMap) {
    if (typeof index !== "string") throw new RulesError("map keys are strings");
    if (!target.entries.has(index)) throw new RulesError(`no field "${index}"`);
    return target.entries.get(index)!;
  }
  throw new RulesError(`cannot index ${typeName(target)}`);
}

function call(e: Extract<Expr, { kind: "call" }>, ctx: EvalContext): Value {
  const callee = e.callee;
  if (callee.kind === "ident") {
    const fn = ctx.functions.get(callee.name);
    if (fn) return callFunction(fn, e.args.map((a) => evaluate(a, ctx)), ctx);
    const args = e.args.map((a) => evaluate(a, ctx));
    if (!args.every(settled)) return UNKNOWN;
    if ((DOCUMENT_FUNCTIONS as readonly string[]).includes(callee.name)) return readDocument(callee.name, args, ctx);
    const builtin = Object.hasOwn(FUNCTIONS, callee.name) ? FUNCTIONS[callee.name] : undefined;
    if (!builtin) throw new RulesError(`unknown function ${callee.name}()`);
    return builtin(args as RValue[]);
  }
  if (callee.kind === "member") {
    const args = e.args.map((a) => evaluate(a, ctx));
    if (callee.target.kind === "ident" && NAMESPACES.includes(callee.target.name) && !ctx.vars.has(callee.target.name)) {
      if (!args.every(settled)) return UNKNOWN;
      const qualified = `${callee.target.name}.${callee.name}`;
      const fn = Object.hasOwn(FUNCTIONS, qualified) ? FUNCTIONS[qualified] : undefined;
      if (!fn) throw new RulesError(`unknown function ${callee.target.name}.${callee.name}()`);
      return fn(args as RValue[]);
    }
    const self = evaluate(callee.target, ctx);
    if (!settled(self) || !args.every(settled)) return UNKNOWN;
    const method = Object.hasOwn(METHODS, callee.name) ? METHODS[callee.name] : undefined;
    if (!method) throw new RulesError(`unknown method ${callee.name}()`);
    return method(self, args as RValue[]);
  }
  throw new RulesError("only functions and methods can be called");
}

function callFunction(fn: RulesFunction, args: Value[], ctx: EvalContext): Value {
  if (args.length !== fn.params.length) throw new RulesError(`${fn.name}() takes ${fn.params.length} arguments, got ${args.length}`);
  if (ctx.depth >= MAX_CALL_DEPTH) throw new RulesError(`function calls nested deeper than ${MAX_CALL_DEPTH}`);
  const vars = new Map(ctx.vars);
  fn.params.forEach((p, i) => vars.set(p, args[i]));
  const inner: EvalContext = { ...ctx, vars, depth: ctx.depth + 1 };
  for (const binding of fn.lets) vars.set(binding.name, evaluate(binding.value, inner));
  return evaluate(fn.body, inner);
}

function readDocument(name: string, [path]: Value[], ctx: EvalContext): RValue {
  if (!(path instanceof RPath)) throw new RulesError(`${name}() needs a path, got ${typeName(path as RValue)}`);
  const after = name === "getAfter" || name === "existsAfter";
  const doc = ctx.readDocument(path, after);
  return name.startsWith("exists") ? doc !== null : doc;
}

function binary(op: string, left: Expr, right: Expr, ctx: EvalContext): Value {
  if (op === "&&" || op === "||") {
    const decisive = op === "||";
    const l = attempt(left, ctx);
    if ("value" in l && l.value === decisive) return decisive;
    const r = attempt(right, ctx);
    if ("value" in l) return "value" in r ? r.value : undecided(r.undecided);
    if ("value" in r && r.value === decisive) return decisive;
    return undecided(l.undecided);
  }
  const a = evaluate(left, ctx);
  const b = evaluate(right, ctx);
  if (op === "==" || op === "!=") {
    // A document a query returns exists: resource == null is false for every one of them.
    const nullCheck = (x: Value, y: Value) => x instanceof QueryDocument && x.at.length === 0 && y === null;
    if (nullCheck(a, b) || nullCheck(b, a)) return op === "!=";
    if (!settled(a) || !settled(b)) return UNKNOWN;
    return equal(a, b) === (op === "==");
  }
  if (!settled(a) || !settled(b)) return UNKNOWN;
  switch (op) {
    case "<":
      return compare(a, b) < 0;
    case "<=":
      return compare(a, b) <= 0;
    case ">":
      return compare(a, b) > 0;
    case ">=":
      return compare(a, b) >= 0;
    case "in":
      if (Array.isArray(b)) return b.some((x) => equal(x, a));
      if (b instanceof RSet) return b.items.some((x) => equal(x, a));
      if (b instanceof RMap) return typeof a === "string" && b.entries.has(a);
      throw new RulesError(`"in" needs a list, set or map, got ${typeName(b)}`);
    default:
      return arithmetic(op, a, b);
  }
}

const INT64_MIN = -(2n ** 63n);
const INT64_MAX = 2n ** 63n - 1n;

function arithmetic(op: string, a: RValue, b: RValue): RValue {
  if (typeof a === "bigint" && typeof b === "bigint") {
    let r: bigint;
    if (op === "+") r = a + b;
    else if (op === "-") r = a - b;
    else if (op === "*") r = a * b;
    else {
      if (b === 0n) throw new RulesError("division by zero");
      r = op === "/" ? a / b : a % b;
    }
    if (r < INT64_MIN || r > INT64_MAX) throw new RulesError("int overflow");
    return r;
  }
  if ((typeof a === "bigint" || typeof a === "number") && (typeof b === "bigint" || typeof b === "number")) {
    const x = Number(a);
    const y = Number(b);
    switch (op) {
      case "+":
        return x + y;
      case "-":
        return x - y;
      case "*":
        return x * y;
      case "/":
        return x / y;
      default:
        return x % y;
    }
  }
  if (op === "+" && typeof a === "string" && typeof b === "string") return a + b;
  if (op === "+" && Array.isArray(a) && Array.isArray(b)) return [...a, ...b];
  if (a instanceof RTimestamp && b instanceof RDuration && (op === "+" || op === "-"))
    return new RTimestamp(a.micros + ((op === "+" ? 1n : -1n) * b.nanos) / 1000n);
  if (a instanceof RDuration && b instanceof RDuration && (op === "+" || op === "-")) return new RDuration(op === "+" ? a.nanos + b.nanos : a.nanos - b.nanos);
  if (a instanceof RTimestamp && b instanceof RTimestamp && op === "-") return new RDuration((a.micros - b.micros) * 1000n);
  throw new RulesError(`cannot apply ${op} to ${typeName(a)} and ${typeName(b)}`);
}

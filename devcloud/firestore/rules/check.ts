// Checks, before any request is served, that rules use only what the evaluator knows:
// names in scope, functions declared where they are called, known built-in functions
// and methods. Anything else is reported with its line instead of being evaluated as
// an error at request time, which would refuse (or, through `||`, allow) silently.

import { type Expr, type MatchBlock, type RulesFile, type RulesFunction, RulesSyntaxError } from "./syntax.ts";
import { DOCUMENT_FUNCTIONS, FUNCTIONS, METHODS, NAMESPACES } from "./values.ts";

const GLOBALS = ["request", "resource"];

type FunctionScope = Map<string, RulesFunction>;

export function checkRules(file: RulesFile): void {
  const top = declare(new Map(), file.functions);
  for (const fn of file.functions) checkFunction(fn, new Set(GLOBALS), top);
  for (const block of file.matches) checkBlock(block, new Set(GLOBALS), top);
}

function declare(outer: FunctionScope, functions: RulesFunction[]): FunctionScope {
  const scope = new Map(outer);
  const here = new Set<string>();
  for (const fn of functions) {
    if (here.has(fn.name)) throw new RulesSyntaxError(fn.line, `function ${fn.name} is declared twice in one block`);
    here.add(fn.name);
    scope.set(fn.name, fn);
  }
  return scope;
}

function checkBlock(block: MatchBlock, outerNames: Set<string>, outerFunctions: FunctionScope): void {
  const names = new Set(outerNames);
  for (const segment of block.pattern) {
    const name = "single" in segment ? segment.single : "recursive" in segment ? segment.recursive : null;
    if (name !== null) names.add(name);
  }
  const functions = declare(outerFunctions, block.functions);
  for (const fn of block.functions) checkFunction(fn, names, functions);
  for (const allow of block.allows) if (allow.condition) checkExpr(allow.condition, names, functions);
  for (const inner of block.matches) checkBlock(inner, names, functions);
}

function checkFunction(fn: RulesFunction, outerNames: Set<string>, functions: FunctionScope): void {
  const names = new Set([...outerNames, ...fn.params]);
  for (const binding of fn.lets) {
    checkExpr(binding.value, names, functions);
    names.add(binding.name);
  }
  checkExpr(fn.body, names, functions);
}

function checkExpr(e: Expr, names: Set<string>, functions: FunctionScope): void {
  const check = (x: Expr) => checkExpr(x, names, functions);
  switch (e.kind) {
    case "literal":
      return;
    case "ident":
      if (names.has(e.name)) return;
      if (functions.has(e.name) || Object.hasOwn(FUNCTIONS, e.name) || (DOCUMENT_FUNCTIONS as readonly string[]).includes(e.name))
        throw new RulesSyntaxError(e.line, `function ${e.name} used without calling it`);
      throw new RulesSyntaxError(e.line, `unknown name "${e.name}"`);
    case "list":
      return e.items.forEach(check);
    case "map":
      return e.entries.forEach(({ key, value }) => (check(key), check(value)));
    case "path":
      for (const s of e.segments) if ("expr" in s) check(s.expr);
      return;
    case "member":
      if (e.target.kind === "ident" && NAMESPACES.includes(e.target.name) && !names.has(e.target.name))
        throw new RulesSyntaxError(e.line, `unknown name "${e.target.name}.${e.name}"`);
      return check(e.target);
    case "index":
      check(e.target);
      return check(e.index);
    case "slice":
      check(e.target);
      if (e.from) check(e.from);
      if (e.to) check(e.to);
      return;
    case "call": {
      e.args.forEach(check);
      const callee = e.callee;
      if (callee.kind === "ident") {
        const fn = functions.get(callee.name);
        if (fn) {
          if (fn.params.length !== e.args.length)
            throw new RulesSyntaxError(e.line, `${callee.name}() takes ${fn.params.length} arguments, got ${e.args.length}`);
          return;
        }
        if (Object.hasOwn(FUNCTIONS, callee.name) || (DOCUMENT_FUNCTIONS as readonly string[]).includes(callee.name)) return;
        throw new RulesSyntaxError(e.line, `unknown function "${callee.name}()"`);
      }
      if (callee.kind === "member") {
        if (callee.target.kind === "ident" && NAMESPACES.includes(callee.target.name) && !names.has(callee.target.name)) {
          if (Object.hasOwn(FUNCTIONS, `${callee.target.name}.${callee.name}`)) return;
          throw new RulesSyntaxError(e.line, `unknown function "${callee.target.name}.${callee.name}()"`);
        }
        check(callee.target);
        if (!Object.hasOwn(METHODS, callee.name)) throw new RulesSyntaxError(e.line, `unknown method "${callee.name}()"`);
        return;
      }
      throw new RulesSyntaxError(e.line, "only functions and methods can be called");
    }
    case "unary":
      return check(e.operand);
    case "binary":
      check(e.left);
      return check(e.right);
    case "is":
      return check(e.operand);
    case "conditional":
      check(e.test);
      check(e.then);
      return check(e.otherwise);
  }
}

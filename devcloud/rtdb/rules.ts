// The database's security rules (the JSON rules language: .read, .write and
// .validate, $ variables, auth, data, newData, root, now), evaluated by the npm
// package targaryen, which implements that language offline. This module maps
// the service's operations onto it: a read of one location, a set of one node,
// an update of several children at once.

import targaryen from "targaryen";
import stringMethods from "targaryen/lib/parser/string-methods.js";
import { type Path } from "./path.ts";
import type { Json } from "./tree.ts";

/** The rules' `auth` variable: null when the client is signed out. */
export type RulesAuth = { uid: string; provider: string | null; token: Record<string, unknown> } | null;

/** Who is asking: the server (rules never apply) or a client with its `auth` variable. */
export type Caller = { server: true } | { server: false; auth: RulesAuth };

export const SERVER: Caller = { server: true };

export function client(auth: RulesAuth): Caller {
  return { server: false, auth };
}

// targaryen 3.1.0 gets endsWith wrong when the suffix also occurs earlier ("abab"
// ends with "ab") or is longer by one than the text ("a" would end with "xy").
stringMethods.endsWith = (text: string, suffix: unknown) => {
  if (typeof suffix !== "string") throw new Error(`${String(suffix)} is not a string.`);
  return text.endsWith(suffix);
};

export const OPEN_RULES_TEXT = '{\n  "rules": {\n    ".read": true,\n    ".write": true\n  }\n}\n';

export class DatabaseRules {
  // targaryen builds its own copy of the tree for each evaluation; trees are never
  // changed in place, so the copy of the latest one is kept while it is current.
  private cached: { root: Json; db: targaryen.Database } | null = null;

  private constructor(
    private readonly ruleset: targaryen.Ruleset,
    /** The rules as written, comments included, for tools that read them back. */
    readonly text: string,
  ) {}

  /** Parses rules text; throws an Error naming `source` and the offending rule. */
  static parse(text: string, source = "rules"): DatabaseRules {
    let definition: unknown;
    try {
      definition = JSON.parse(stripComments(text));
    } catch (err) {
      throw new Error(`${source}: not valid JSON: ${(err as Error).message}`);
    }
    try {
      return new DatabaseRules(targaryen.ruleset(definition), text);
    } catch (err) {
      throw new Error(`${source}: ${(err as Error).message}`);
    }
  }

  /** Everyone may read and write everything: a service started without rules. */
  static open(): DatabaseRules {
    return DatabaseRules.parse(OPEN_RULES_TEXT);
  }

  private database(root: Json, auth: RulesAuth): targaryen.Database {
    if (this.cached?.root !== root) this.cached = { root, db: targaryen.database(this.ruleset, root) };
    return this.cached.db.as(auth);
  }

  canRead(root: Json, path: Path, caller: Caller): boolean {
    if (caller.server) return true;
    return this.database(root, caller.auth).read(path.join("/")).allowed;
  }

  /** Whether `value` (in stored form, server values resolved at `now`) may replace the node at `path`. */
  canSet(root: Json, path: Path, value: Json, caller: Caller, now: number): boolean {
    if (caller.server) return true;
    return this.database(root, caller.auth).write(path.join("/"), value, { now }).allowed;
  }

  /** Whether the children (paths below `path`, values in stored form) may be written together. */
  canUpdate(root: Json, path: Path, changes: { path: Path; value: Json }[], caller: Caller, now: number): boolean {
    if (caller.server) return true;
    const patch = Object.fromEntries(changes.map((c) => [c.path.join("/"), c.value]));
    return this.database(root, caller.auth).update(path.join("/"), patch, { now }).allowed;
  }
}

/** Removes // and /* *\/ comments outside strings, as the rules language allows them. */
export function stripComments(text: string): string {
  let out = "";
  for (let i = 0; i < text.length; i++) {
    const c = text[i];
    if (c === '"') {
      const start = i;
      for (i++; i < text.length && text[i] !== '"'; i++) if (text[i] === "\\") i++;
      out += text.slice(start, i + 1);
    } else if (c === "/" && text[i + 1] === "/") {
      while (i < text.length && text[i] !== "\n") i++;
      out += "\n";
    } else if (c === "/" && text[i + 1] === "*") {
      const end = text.indexOf("*/", i + 2);
      i = end === -1 ? text.length : end + 1;
      out += " ";
    } else {
      out += c;
    }
  }
  return out;
}

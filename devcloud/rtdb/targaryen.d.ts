// The part of targaryen (which ships no types) that rules.ts uses.

declare module "targaryen" {
  namespace targaryen {
    interface Result {
      readonly allowed: boolean;
      /** A readable account of every rule evaluated. */
      readonly info: string;
    }
    interface Database {
      as(auth: unknown): Database;
      read(path: string, options?: { now?: number }): Result;
      write(path: string, value: unknown, options?: { now?: number }): Result;
      update(path: string, patch: Record<string, unknown>, options?: { now?: number }): Result;
    }
    // A parsed rule set; opaque here.
    // eslint-disable-next-line @typescript-eslint/no-empty-object-type
    interface Ruleset {}
  }
  const targaryen: {
    database(rules: targaryen.Ruleset, data: unknown): targaryen.Database;
    ruleset(definition: unknown): targaryen.Ruleset;
  };
  export default targaryen;
}

declare module "targaryen/lib/parser/string-methods.js" {
  const methods: Record<string, (text: string, ...args: unknown[]) => unknown>;
  export default methods;
}

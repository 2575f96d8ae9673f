import { describe, expect, it } from "vitest";
import { highlightCode } from "./highlight-code";

/** Writes each token as {kind:text} so a row of the table reads like the code it colours. */
function marks(html: string): string {
  return html.replace(/<span class="token (\w+)">([\s\S]*?)<\/span>/g, "{$1:$2}");
}

const escaped = (code: string) =>
  code.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;").replace(/\t/g, "  ");

describe("highlightCode", () => {
  it.each<[string, string | undefined, string, string]>([
    // [case, language, code, expected]
    [
      "javascript: comments are claimed before strings, so // inside quotes starts one",
      "javascript",
      'const s = "a // b"; // note',
      '{keyword:const} s = "a {comment:// b"; // note}',
    ],
    [
      "javascript: block comment across lines, keyword, number",
      "javascript",
      "/* one\n two */ let x = 3.14;",
      "{comment:/* one\n two */} {keyword:let} x = {number:3.14};",
    ],
    [
      "javascript: escaped quotes and a string across a line end",
      "javascript",
      "`a\\`b\nc` + 'it\\'s'",
      "{string:`a\\`b\nc`} + {string:'it\\'s'}",
    ],
    [
      "javascript: a line comment inside a block comment is claimed first",
      "javascript",
      "/* see http://x */ y",
      "/* see http:{comment://x */ y}",
    ],
    [
      "javascript: an unterminated quote stays plain and a later string is still found",
      "javascript",
      "\"open 'ok'",
      "\"open {string:'ok'}",
    ],
    ["no language is javascript", undefined, "return Foo", "{keyword:return} {type:Foo}"],
    [
      "typescript: its own keywords, types as capitalised words",
      "typescript",
      "interface Point { readonly x: number; }",
      "{keyword:interface} {type:Point} { {keyword:readonly} x: number; }",
    ],
    [
      "python: string and # comment keep their colours, no number inside either",
      "python",
      'x = "7 up" # 42 times',
      'x = {string:"7 up"} {comment:# 42 times}',
    ],
    [
      "python: True, False and None are keywords, not types",
      "python",
      "print(True, False, None, Other)",
      "{keyword:print}({keyword:True}, {keyword:False}, {keyword:None}, {type:Other})",
    ],
    [
      "python: triple-quoted strings across lines before plain ones",
      "python",
      "'''doc\n'inner'\n''' + 'x'",
      "{string:'''doc\n'inner'\n'''} + {string:'x'}",
    ],
    [
      "numbers: decimals and underscores are one number; a digit inside a word is none",
      "javascript",
      "3.14 1_000 x2 1.5e3 12_a 1.",
      "{number:3.14} {number:1_000} x2 {number:1}.5e3 12_a {number:1}.",
    ],
    [
      "rust: escaped angle brackets, Self as a keyword",
      "rust",
      "pub fn new() -> Self { let mut v: Vec<u8> = Vec::new(); }",
      "{keyword:pub} {keyword:fn} new() -&gt; {keyword:Self} { {keyword:let} {keyword:mut} v: {type:Vec}&lt;u8&gt; = {type:Vec}::new(); }",
    ],
    [
      "html: comment, tag openers, attribute names with their space and equals sign, quoted values",
      "html",
      "<!-- a \"note\" -->\n<div class=\"a\" data-x='b'>Hi 2</div>",
      "{comment:&lt;!-- a \"note\" --&gt;}\n{keyword:&lt;div}{property: class=}{string:\"a\"}{property: data-x=}{string:'b'}&gt;{type:Hi} {number:2}{keyword:&lt;/div}&gt;",
    ],
    [
      "css: @media at a line start, property keywords, block comments only",
      "css",
      "@media (min-width: 600px) {\n  .a { display: flex; color: #fff } /* c */\n}",
      "{keyword:@media} (min-width: 600px) {\n  .a { {keyword:display}: {keyword:flex}; {keyword:color}: #fff } {comment:/* c */}\n}",
    ],
    [
      "shell: keywords, three kinds of quotes, # comments",
      "shell",
      "git status && echo \"$HOME\" `pwd` 'x' # done",
      "{keyword:git} status &amp;&amp; {keyword:echo} {string:\"$HOME\"} {string:`pwd`} {string:'x'} {comment:# done}",
    ],
    [
      "an unknown language: no keywords, but // comments and strings",
      "go",
      'func main() { fmt.Println("hi") } // c',
      'func main() { fmt.{type:Println}({string:"hi"}) } {comment:// c}',
    ],
    ["language names are case-sensitive", "Python", "def f(): # c", "def f(): # c"],
    ["escaping, and tabs as two spaces", "css", "a < b && c > d\tx", "a &lt; b &amp;&amp; c &gt; d  x"],
    ["an empty snippet keeps one line", "python", "", "&nbsp;"],
  ])("%s", (_case, language, code, expected) => {
    expect(marks(highlightCode(code, language))).toBe(expected);
  });

  it("never loses or reorders text, and tokens never nest, on random code", () => {
    const alphabet = ["a", "Z", "_", "1", ".", " ", "\n", "\t", '"', "'", "`", "\\", "/", "*", "#", "<", ">", "!", "-", "=", "&", "@", "if", "True"];
    let seed = 7;
    const random = () => ((seed = (seed * 1103515245 + 12345) % 2147483648) / 2147483648);
    for (const language of ["javascript", "typescript", "python", "rust", "html", "css", "shell", "go"]) {
      for (let round = 0; round < 200; round++) {
        const code = Array.from({ length: 1 + Math.floor(random() * 40) }, () => alphabet[Math.floor(random() * alphabet.length)]).join("");
        const html = highlightCode(code, language);
        expect(html.replace(/<span class="token \w+">|<\/span>/g, "")).toBe(escaped(code));
        expect(html).not.toMatch(/<span class="token \w+">[^<]*<span/);
      }
    }
  });

  it("stays linear on a 200 KB line built to make a backtracking rule explode", () => {
    const line = (unit: string) => unit.repeat(Math.ceil(200_000 / unit.length));
    const cases: [string, string][] = [
      ["javascript", line('"\\\\x\'\\`/*')],
      ["python", line("'''\"\"'\\")],
      ["html", line("<!-- a-b:c \"x")],
      ["css", line("/* '1_2_3.")],
      ["shell", line("#")],
      ["typescript", line("1_1_1_1_1a")],
      ["rust", line("Aa_0")],
    ];
    for (const [language, code] of cases) {
      const html = highlightCode(code, language);
      expect(html.replace(/<span class="token \w+">|<\/span>/g, "")).toBe(escaped(code));
    }
  });
});

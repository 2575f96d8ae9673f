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
      "javascript: // inside quotes is string, the comment after the string is comment",
      "javascript",
      'const s = "a // b"; // note',
      '{keyword:const} s = {string:"a // b"}; {comment:// note}',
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
      "javascript: a // inside a block comment belongs to it",
      "javascript",
      "/* see http://x */ y",
      "{comment:/* see http://x */} y",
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

  // Comments and strings open in one left-to-right scan: whichever opens first holds the text up
  // to its own end, so neither ever starts inside the other.
  const commentsAndStrings: Record<string, [string, string, string][]> = {
    javascript: [
      ["a comment marker inside a string", 'let s = "a // b /* c */"; x', '{keyword:let} s = {string:"a // b /* c */"}; x'],
      ["a quote inside a comment", "/* don't */ y = 'z' // it's", "{comment:/* don't */} y = {string:'z'} {comment:// it's}"],
      ["an escaped quote", 's = "say \\"hi\\" // still string" // c', 's = {string:"say \\"hi\\" // still string"} {comment:// c}'],
      ["an unterminated string at the end", 'a = "b" + "c // d', 'a = {string:"b"} + "c {comment:// d}'],
      ["a URL in a string", 'fetch(`http://example.com/a`) // go', "fetch({string:`http://example.com/a`}) {comment:// go}"],
    ],
    typescript: [
      ["a comment marker inside a string", "const re: string = '/* x */'", "{keyword:const} re: string = {string:'/* x */'}"],
      ["a quote inside a comment", 'type A = 1 // a "b', '{keyword:type} {type:A} = {number:1} {comment:// a "b}'],
      ["an escaped quote", "let s = 'it\\'s // here'", "{keyword:let} s = {string:'it\\'s // here'}"],
      ["an unterminated string at the end", "let s = `open", "{keyword:let} s = `open"],
      ["a URL in a string", 'import x from "https://esm.sh/x"', '{keyword:import} x from {string:"https://esm.sh/x"}'],
    ],
    python: [
      ["a comment marker inside a string", '"#x" # c', '{string:"#x"} {comment:# c}'],
      ["a quote inside a comment", 'x = 1 # don\'t "quote"\ny = 2', 'x = {number:1} {comment:# don\'t "quote"}\ny = {number:2}'],
      ["an escaped quote", "s = 'it\\'s # fine' # c", "s = {string:'it\\'s # fine'} {comment:# c}"],
      ["an unterminated string at the end", 's = "open # c', 's = "open {comment:# c}'],
      ["a URL in a string", 'url = "https://example.com/#top"', 'url = {string:"https://example.com/#top"}'],
      ["a comment marker inside a triple-quoted string", '"""a\n# b""" # c', '{string:"""a\n# b"""} {comment:# c}'],
    ],
    rust: [
      ["a comment marker inside a string", 'let s = "a // b"; // c', '{keyword:let} s = {string:"a // b"}; {comment:// c}'],
      ["a quote inside a comment", '/* "x */ fn f() {}', '{comment:/* "x */} {keyword:fn} f() {}'],
      ["an escaped quote", 'let s = "a\\"b // c";', '{keyword:let} s = {string:"a\\"b // c"};'],
      ["an unterminated string at the end", 'let s = "open', '{keyword:let} s = "open'],
      ["a URL in a string", 'let u = "http://localhost:8080/";', '{keyword:let} u = {string:"http://localhost:8080/"};'],
    ],
    shell: [
      ["a comment marker inside a string", 'echo "#fff" # c', '{keyword:echo} {string:"#fff"} {comment:# c}'],
      ["a quote inside a comment", "ls # it's\npwd", "{keyword:ls} {comment:# it's}\n{keyword:pwd}"],
      ["an escaped quote", 'echo "a \\"#\\" b" # c', '{keyword:echo} {string:"a \\"#\\" b"} {comment:# c}'],
      ["an unterminated string at the end", "echo 'x # y", "{keyword:echo} 'x {comment:# y}"],
      ["a URL in a string", 'curl "http://example.com/#a"', 'curl {string:"http://example.com/#a"}'],
    ],
    css: [
      ["a comment marker inside a string", 'a { content: "/* no */"; }', 'a { content: {string:"/* no */"}; }'],
      ["a quote inside a comment", "/* it's */ b { }", "{comment:/* it's */} b { }"],
      ["an escaped quote", 'i { content: "a\\"/*b" }', 'i { content: {string:"a\\"/*b"} }'],
      ["an unterminated string at the end", 'i { content: "x /* c */', 'i { content: "x {comment:/* c */}'],
      ["a URL in a string", 'b { background: url("http://example.com/a.png") }', 'b { {keyword:background}: url({string:"http://example.com/a.png"}) }'],
    ],
    html: [
      ["a comment marker inside a string", '<a title="<!-- x -->">t</a>', '{keyword:&lt;a}{property: title=}{string:"&lt;!-- x --&gt;"}&gt;t{keyword:&lt;/a}&gt;'],
      ["a quote inside a comment", '<!-- don\'t "x" --><p class="a">', '{comment:&lt;!-- don\'t "x" --&gt;}{keyword:&lt;p}{property: class=}{string:"a"}&gt;'],
      ["an escaped quote", '<p title="a \\"b\\" c">', '{keyword:&lt;p}{property: title=}{string:"a \\"b\\" c"}&gt;'],
      ["an unterminated string at the end", '<p title="open', '{keyword:&lt;p}{property: title=}"open'],
      ["a URL in a string", '<a href="http://example.com/">', '{keyword:&lt;a}{property: href=}{string:"http://example.com/"}&gt;'],
      ["an apostrophe in text leaves a later comment alone", "<p>It's</p> <!-- c -->", "{keyword:&lt;p}&gt;{type:It}'s{keyword:&lt;/p}&gt; {comment:&lt;!-- c --&gt;}"],
    ],
    go: [
      ["a comment marker inside a string", 'x := "/* // */" // c', 'x := {string:"/* // */"} {comment:// c}'],
      ["a quote inside a comment", "// a 'b\ny := `c`", "{comment:// a 'b}\ny := {string:`c`}"],
      ["an escaped quote", 's := "\\"//\\""', 's := {string:"\\"//\\""}'],
      ["an unterminated string at the end", "s := 'x", "s := 'x"],
      ["a URL in a string", 'fmt.Println("http://go.dev") // c', 'fmt.{type:Println}({string:"http://go.dev"}) {comment:// c}'],
    ],
  };

  it.each(Object.entries(commentsAndStrings).flatMap(([language, rows]) => rows.map(([name, code, expected]) => [language, name, code, expected])))(
    "%s: %s",
    (language, _case, code, expected) => {
      expect(marks(highlightCode(code, language))).toBe(expected);
    },
  );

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

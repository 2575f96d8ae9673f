// Prints how long highlightCode takes on single long lines, ordinary and built to make a
// backtracking rule explode, at growing lengths: the time should grow in step with the length.
// Run: npx tsx bench/highlight-bench.ts
import { highlightCode } from "../client/components/highlight-code.ts";

const inputs: [string, string, string][] = [
  ["javascript", "ordinary", 'const total = items.reduce((sum, item) => sum + item.price * 1_000, 0); // "sum" '],
  ["javascript", "unclosed quotes and comments", '"\\\\x\'\\`/*'],
  ["python", "unclosed triple quotes", "'''\"\"'\\"],
  ["html", "unclosed comment, attributes without =", '<!-- a-b:c "x'],
  ["css", "digits and underscores", "/* '1_2_3."],
];

function timeOnce(code: string, language: string): number {
  const start = performance.now();
  highlightCode(code, language);
  return performance.now() - start;
}

for (const [language, kind, unit] of inputs) {
  const figures: string[] = [];
  for (const kb of [50, 200, 800]) {
    const code = unit.repeat(Math.ceil((kb * 1000) / unit.length));
    timeOnce(code, language); // warm up
    const runs = [timeOnce(code, language), timeOnce(code, language), timeOnce(code, language)].sort((a, b) => a - b);
    figures.push(`${kb} KB ${runs[1].toFixed(1)} ms`);
  }
  console.log(`${language.padEnd(10)} ${kind.padEnd(40)} ${figures.join("   ")}`);
}

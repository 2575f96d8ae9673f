// Bundle: every embedded file as served and as stored (Brotli at the quality the build uses), and
// the executable on disk and stripped of its debugging information.
import { execFileSync } from "node:child_process";
import { mkdtempSync, readdirSync, readFileSync, statSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, relative } from "node:path";
import { brotliCompressSync, constants } from "node:zlib";
import { BINARY, ROOT } from "../e2e/harness.ts";
import type { Row } from "./lib/report.ts";

interface EmbeddedFile {
  path: string;
  served: number;
  stored: number;
}

function embeddedFiles(dist: string): EmbeddedFile[] {
  const files: EmbeddedFile[] = [];
  const walk = (dir: string) => {
    for (const entry of readdirSync(dir, { withFileTypes: true })) {
      const full = join(dir, entry.name);
      if (entry.isDirectory()) walk(full);
      else {
        const bytes = readFileSync(full);
        const stored = brotliCompressSync(bytes, {
          params: { [constants.BROTLI_PARAM_QUALITY]: constants.BROTLI_MAX_QUALITY, [constants.BROTLI_PARAM_SIZE_HINT]: bytes.length },
        }).length;
        files.push({ path: `/${relative(dist, full)}`, served: bytes.length, stored });
      }
    }
  };
  walk(dist);
  return files.sort((a, b) => b.served - a.served);
}

/** The table of embedded files, largest first, and the summary rows for the main table. */
export function measureBundle(): { table: string; rows: Row[] } {
  const files = embeddedFiles(join(ROOT, "dist"));
  const width = Math.max(...files.map((f) => f.path.length), "Embedded file".length);
  const line = (a: string, b: string, c: string, d: string) => `${a.padEnd(width)}  ${b.padStart(12)}  ${c.padStart(12)}  ${d.padStart(6)}`;
  const n = (bytes: number) => bytes.toLocaleString("en-US");
  const served = files.reduce((sum, f) => sum + f.served, 0);
  const stored = files.reduce((sum, f) => sum + f.stored, 0);
  const table = [
    line("Embedded file", "served bytes", "stored bytes", "stored"),
    ...files.map((f) => line(f.path, n(f.served), n(f.stored), `${((f.stored / f.served) * 100).toFixed(0)} %`)),
    line("all files", n(served), n(stored), `${((stored / served) * 100).toFixed(0)} %`),
  ].join("\n");

  const stripped = join(mkdtempSync(join(tmpdir(), "qlm-bench-strip-")), "qlm-student");
  execFileSync("strip", ["-o", stripped, BINARY]);
  return {
    table,
    rows: [
      { figure: `Bundle: ${files.length} embedded files as served`, unit: "bytes", values: [served] },
      { figure: "as stored in the executable (Brotli)", unit: "bytes", values: [stored], detail: true },
      { figure: "Executable on disk (with debugging information)", unit: "bytes", values: [statSync(BINARY).size] },
      { figure: "executable stripped", unit: "bytes", values: [statSync(stripped).size], detail: true },
    ],
  };
}

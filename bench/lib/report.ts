// Figures of several runs and the table they are printed in: median, spread (lowest and highest
// run), the target, and whether the median meets it.

export function median(values: number[]): number {
  if (values.length === 0) return NaN;
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

/** The value below which `share` (0–1) of the values lie (nearest rank). */
export function percentile(values: number[], share: number): number {
  if (values.length === 0) return NaN;
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.max(0, Math.ceil(share * sorted.length) - 1))];
}

export type Unit = "ms" | "s" | "%" | "×" | "MB/s" | "MB" | "KB" | "bytes" | "/s" | "count";

/** A target: the median must be at most (or at least) `limit`; `text` is how it reads in the table. */
export interface Target {
  text: string;
  atMost?: number;
  atLeast?: number;
}

export interface Row {
  figure: string;
  unit: Unit;
  /** One value per run; a single value is a figure measured once. */
  values: number[];
  target?: Target;
  /** Indented under the row before it (a phase, a comparison's parts). */
  detail?: boolean;
}

export function format(value: number, unit: Unit): string {
  if (!Number.isFinite(value)) return "–";
  switch (unit) {
    case "ms":
      return `${value >= 100 ? value.toFixed(0) : value >= 10 ? value.toFixed(1) : value.toFixed(2)} ms`;
    case "s":
      return `${value.toFixed(2)} s`;
    case "%":
      return `${value.toFixed(2)} %`;
    case "×":
      return `${value.toFixed(2)} ×`;
    case "MB/s":
      return `${value.toFixed(1)} MB/s`;
    case "MB":
      return `${value.toFixed(0)} MB`;
    case "KB":
      return `${value.toFixed(1)} KB`;
    case "bytes":
      return `${Math.round(value).toLocaleString("en-US")}`;
    case "/s":
      return `${value.toFixed(0)} /s`;
    case "count":
      return `${Math.round(value)}`;
  }
}

export function verdict(row: Row): string {
  const target = row.target;
  if (!target) return "";
  const value = median(row.values);
  if (!Number.isFinite(value)) return "?";
  const met = (target.atMost === undefined || value <= target.atMost) && (target.atLeast === undefined || value >= target.atLeast);
  return met ? "met" : "MISSED";
}

function spread(row: Row): string {
  if (row.values.length < 2) return "";
  const low = Math.min(...row.values);
  const high = Math.max(...row.values);
  return `${format(low, row.unit)} – ${format(high, row.unit)}`;
}

/** The table as text: one line per row, columns padded to their widest cell. */
export function renderTable(rows: Row[]): string {
  const header = ["Figure", "Target", "Median", "Spread (min – max)", "Runs", ""];
  const cells = rows.map((row) => [
    (row.detail ? "  " : "") + row.figure,
    row.target?.text ?? "",
    format(median(row.values), row.unit),
    spread(row),
    String(row.values.length),
    verdict(row),
  ]);
  const widths = header.map((title, column) => Math.max(title.length, ...cells.map((line) => line[column].length)));
  const line = (values: string[]) =>
    values.map((value, column) => (column === 2 || column === 4 ? value.padStart(widths[column]) : value.padEnd(widths[column]))).join("  ").trimEnd();
  return [line(header), widths.map((width) => "-".repeat(width)).join("  ").trimEnd(), ...cells.map(line)].join("\n");
}

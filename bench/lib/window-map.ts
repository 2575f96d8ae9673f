// When top-level windows appear on the X display: `xev` watching the root window's children,
// each event stamped with the wall-clock time it arrived here.
import { spawn, type ChildProcess } from "node:child_process";
import { createInterface } from "node:readline";

interface Mapped {
  window: string;
  width: number;
  height: number;
  at: number;
}

export class WindowMapWatcher {
  private readonly sizes = new Map<string, { width: number; height: number }>();
  private readonly mapped: Mapped[] = [];
  private pendingCreate: string | undefined;

  private constructor(private readonly xev: ChildProcess) {
    const lines = createInterface({ input: xev.stdout! });
    let event = "";
    lines.on("line", (line) => {
      const at = performance.timeOrigin + performance.now();
      if (/^\S/.test(line)) event = line.split(" ")[0];
      // CreateNotify: "parent 0x…, window 0x…, (x,y), width W, height H" then "…, override NO"
      const created = /window (0x[0-9a-f]+), \(-?\d+,-?\d+\), width (\d+), height (\d+)/.exec(line);
      if (event === "CreateNotify" && created) {
        this.pendingCreate = created[1];
        this.sizes.set(created[1], { width: Number(created[2]), height: Number(created[3]) });
      }
      if (event === "CreateNotify" && /override YES/.test(line) && this.pendingCreate) this.sizes.delete(this.pendingCreate);
      // MapNotify: "event 0x…, window 0x…, override NO"
      const map = /event 0x[0-9a-f]+, window (0x[0-9a-f]+), override NO/.exec(line);
      if (event === "MapNotify" && map) {
        const size = this.sizes.get(map[1]);
        if (size) this.mapped.push({ window: map[1], ...size, at });
      }
    });
  }

  static start(): WindowMapWatcher {
    const xev = spawn("xev", ["-root", "-event", "substructure"], { stdio: ["ignore", "pipe", "ignore"] });
    return new WindowMapWatcher(xev);
  }

  /** When the first window of the given size created after `since` (epoch ms) was mapped. */
  mappedAfter(since: number, width: number, height: number): number | undefined {
    return this.mapped.find((entry) => entry.at >= since && entry.width === width && entry.height === height)?.at;
  }

  stop(): void {
    this.xev.kill("SIGTERM");
  }
}

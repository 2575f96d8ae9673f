import { describe, expect, it } from "vitest";
import { INPUT_PIECE_CHARS, InputQueue, inputPieces } from "./input-queue";

describe("input queue", () => {
  it("sends at most 128 Ki characters in one call", () => {
    expect(INPUT_PIECE_CHARS).toBe(128 * 1024);
  });

  // Each row: the input, the longest piece, and the pieces' lengths.
  it.each([
    ["a key", "a", 4, [1]],
    ["nothing", "", 4, [0]],
    ["exactly one piece", "abcd", 4, [4]],
    ["a paste in pieces", "abcdefghij", 4, [4, 4, 2]],
    ["never between the halves of a surrogate pair", "abc😀def", 4, [3, 4, 1]],
  ])("%s", (_name, data, max, lengths) => {
    const pieces = inputPieces(data, max);
    expect(pieces.map((piece) => piece.length)).toEqual(lengths);
    expect(pieces.join("")).toBe(data);
  });

  /** A queue whose tasks run only when the test runs them. */
  function queue() {
    const sent: string[] = [];
    const tasks: (() => void)[] = [];
    const input = new InputQueue((piece) => sent.push(piece), (run) => tasks.push(run));
    const runTasks = () => {
      while (tasks.length) tasks.shift()!();
    };
    return { sent, tasks, input, runTasks };
  }

  it("sends a key at once while nothing waits", () => {
    const { sent, tasks, input } = queue();
    input.push("l");
    input.push("s");
    expect(sent).toEqual(["l", "s"]);
    expect(tasks).toEqual([]);
  });

  it("sends a paste one piece per task, and keys typed meanwhile after its last piece", () => {
    const { sent, input, runTasks, tasks } = queue();
    const paste = "\x1b[200~" + "p".repeat(3 * INPUT_PIECE_CHARS) + "\x1b[201~";
    input.push(paste);
    expect(sent.map((piece) => piece.length)).toEqual([INPUT_PIECE_CHARS]);
    input.push("\r");
    input.push("\x03");
    expect(tasks).toHaveLength(1);
    tasks.shift()!();
    expect(sent).toHaveLength(2);
    runTasks();
    expect(sent.slice(-2)).toEqual(["\r", "\x03"]);
    expect(sent.join("")).toBe(paste + "\r\x03");
    expect(sent.every((piece) => piece.length <= INPUT_PIECE_CHARS)).toBe(true);
  });

  it("stopped, drops what waits and sends nothing more", () => {
    const { sent, input, runTasks } = queue();
    input.push("q".repeat(2 * INPUT_PIECE_CHARS + 1));
    input.stop();
    input.push("x");
    runTasks();
    expect(sent).toHaveLength(1);
  });
});

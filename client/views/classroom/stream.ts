// The instructor's stream: which video the frame shows, its address, and the commands sent to the
// embedded player through its message interface (the student never touches the player itself).
import type { StepVideoState } from "../../data/classroom-state";
import type { LiveSessionSummary } from "../../data/session-summary";

/**
 * The stream id after a summary: a live summary's `stream_id` when it has one, the previous id
 * when it has none, and no stream while the class is not live.
 */
export function nextStreamId(current: string | null, summary: LiveSessionSummary): string | null {
  if (!summary.live) return null;
  return summary.stream_id ?? current;
}

/**
 * The embedded player's query for the stream. The player's own controls and keyboard are off;
 * `_r` changes with the reload count, so a new count loads the frame afresh.
 */
export function streamPlayerQuery(reloadCount: number): string {
  return `autoplay=1&controls=0&rel=0&modestbranding=1&disablekb=1&iv_load_policy=3&enablejsapi=1&_r=${reloadCount}`;
}

/** The stream frame loads again when a pushed step video goes away while a stream is shown. */
export function reloadsStream(previous: StepVideoState | null, next: StepVideoState | null, streamId: string | null): boolean {
  return previous !== null && next === null && streamId !== null;
}

export interface PlayerCommand {
  func: "mute" | "unMute" | "setVolume";
  args: "" | [number];
}

/** The text posted to the player's window for one command. */
export function playerMessage(command: PlayerCommand): string {
  return JSON.stringify({ event: "command", func: command.func, args: command.args });
}

export interface SoundState {
  muted: boolean;
  /** 0 to 100. */
  volume: number;
}

export const INITIAL_SOUND: SoundState = { muted: false, volume: 80 };

/** The mute button: flips muted and tells the player. */
export function toggleMute(sound: SoundState): { sound: SoundState; commands: PlayerCommand[] } {
  const muted = !sound.muted;
  return { sound: { ...sound, muted }, commands: [{ func: muted ? "mute" : "unMute", args: "" }] };
}

/**
 * The volume slider moved to `value` (its text, 0 to 100). At 0 the stream counts as muted without
 * a "mute" command (the volume already silences it); above 0 a muted stream is unmuted.
 */
export function moveVolume(sound: SoundState, value: string | number): { sound: SoundState; commands: PlayerCommand[] } {
  const read = typeof value === "number" ? value : Number.parseFloat(value);
  if (!Number.isFinite(read)) return { sound, commands: [] };
  const volume = Math.min(100, Math.max(0, Math.round(read)));
  const commands: PlayerCommand[] = [{ func: "setVolume", args: [volume] }];
  let muted = sound.muted;
  if (volume === 0) muted = true;
  else if (muted) {
    commands.push({ func: "unMute", args: "" });
    muted = false;
  }
  return { sound: { muted, volume }, commands };
}


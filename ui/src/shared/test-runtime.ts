import type { Runtime } from "../host/runtime";

interface PendingTimer {
  due: number;
  callback: () => void;
}

/**
 * A clock, timers, display frames and random draws that tests drive by hand. Timers fire in
 * order of their due time (ties in the order they were started) while the clock advances.
 * Random draws come from a script and fall back to `fallbackDraw` when it runs out.
 */
export class TestRuntime implements Runtime {
  /** The time between two display frames. */
  static readonly FRAME_MS = 16;

  fallbackDraw = 0.5;
  currentHour = 12;
  private time = 0;
  private nextId = 1;
  private readonly timers = new Map<number, PendingTimer>();
  private readonly draws: number[] = [];

  now(): number {
    return this.time;
  }

  hour(): number {
    return this.currentHour;
  }

  setTimeout(callback: () => void, ms: number): number {
    const id = this.nextId++;
    this.timers.set(id, { due: this.time + Math.max(0, ms), callback });
    return id;
  }

  clearTimeout(id: number): void {
    this.timers.delete(id);
  }

  requestFrame(callback: () => void): number {
    return this.setTimeout(callback, TestRuntime.FRAME_MS);
  }

  cancelFrame(id: number): void {
    this.clearTimeout(id);
  }

  random(): number {
    return this.draws.shift() ?? this.fallbackDraw;
  }

  /** Scripts the next random draws, in order. */
  queueDraws(...draws: number[]): void {
    this.draws.push(...draws);
  }

  /** Draws scripted but not yet used. */
  get unusedDraws(): number {
    return this.draws.length;
  }

  get pendingTimers(): number {
    return this.timers.size;
  }

  /** Moves the clock forward, firing every timer that falls due on the way. */
  advance(ms: number): void {
    const end = this.time + ms;
    for (;;) {
      const next = this.nextDue(end);
      if (next === undefined) break;
      const [id, timer] = next;
      this.timers.delete(id);
      this.time = timer.due;
      timer.callback();
    }
    this.time = end;
  }

  private nextDue(end: number): [number, PendingTimer] | undefined {
    let best: [number, PendingTimer] | undefined;
    for (const entry of this.timers) {
      if (entry[1].due > end) continue;
      if (best === undefined || entry[1].due < best[1].due) best = entry;
    }
    return best;
  }
}

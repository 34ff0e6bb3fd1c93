import type { Runtime } from "../host/runtime";
import type { Scheduler } from "./timer-slot";

/**
 * One clock for the pet's 50 ms polls. Each poll keeps its own timer, but every timer of the
 * clock's interval falls due on the clock's next tick, and all that fall due on one tick run in
 * the same turn. The polls then ask the host for the cursor and the window's place together, so
 * the queries they share go to the host once (see the host API). Timers of any other length are
 * the runtime's own.
 *
 * A poll that re-arms itself while a tick runs comes back exactly one interval later; one that
 * starts between ticks waits for the next tick, so its first wait may be shorter than the
 * interval.
 */
export class PollClock implements Scheduler {
  // The clock's own timer ids are negative, so they never meet the runtime's.
  private nextId = -1;
  private due = new Map<number, () => void>();
  private tickTimer: number | null = null;
  private tickAt = 0;
  private phase: number | null = null;

  constructor(
    private readonly runtime: Pick<Runtime, "now" | "setTimeout" | "clearTimeout">,
    readonly interval: number,
  ) {}

  setTimeout(callback: () => void, ms: number): number {
    if (ms !== this.interval) return this.runtime.setTimeout(callback, ms);
    const id = this.nextId--;
    this.due.set(id, callback);
    if (this.tickTimer === null) this.armTick();
    return id;
  }

  clearTimeout(id: number): void {
    if (id >= 0) {
      this.runtime.clearTimeout(id);
      return;
    }
    this.due.delete(id);
    if (this.due.size === 0 && this.tickTimer !== null) {
      this.runtime.clearTimeout(this.tickTimer);
      this.tickTimer = null;
    }
  }

  private armTick(): void {
    const now = this.runtime.now();
    this.phase ??= now;
    // The first tick after now on the clock's grid, so that ticks never drift apart.
    const ticks = Math.floor((now - this.phase) / this.interval) + 1;
    this.tickAt = this.phase + ticks * this.interval;
    this.tickTimer = this.runtime.setTimeout(() => this.tick(), this.tickAt - now);
  }

  private tick(): void {
    this.tickTimer = null;
    const batch = this.due;
    this.due = new Map();
    for (const callback of batch.values()) {
      try {
        callback();
      } catch (error) {
        // One broken poll must not starve the others of their tick.
        console.error(error);
      }
    }
  }
}

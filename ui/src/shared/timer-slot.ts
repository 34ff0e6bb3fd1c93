import type { Runtime } from "../host/runtime";

/** Anything that runs a callback later and can take it back: timers or display frames. */
export type Scheduler = Pick<Runtime, "setTimeout" | "clearTimeout">;

/**
 * One one-shot timer that a module starts, restarts and cancels by name. Starting it again
 * replaces the running timer, which is how every pet timer behaves.
 */
export class TimerSlot {
  private id: number | null = null;

  constructor(private readonly scheduler: Scheduler) {}

  start(ms: number, callback: () => void): void {
    this.cancel();
    const id = this.scheduler.setTimeout(() => {
      if (this.id === id) this.id = null;
      callback();
    }, ms);
    this.id = id;
  }

  cancel(): void {
    if (this.id === null) return;
    this.scheduler.clearTimeout(this.id);
    this.id = null;
  }
}

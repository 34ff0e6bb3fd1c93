// Tells quick taps apart from a burst of them. The first two taps of a quick run open and close
// the panel; from the third on the user is poking the pet, not asking for its panel, so the taps
// reach only the mood engine until they stop for a while.
import type { Runtime } from "../../host/runtime";
import { TimerSlot } from "../../shared/timer-slot";

/** Taps this close to the newest one count toward a burst. */
const BURST_WINDOW_MS = 550;
/** This many taps within the window make a burst. */
const BURST_TAPS = 3;
/** A burst ends after this long without a tap. */
const BURST_QUIET_MS = 1_000;

export class TapBurst {
  private recent: number[] = [];
  private burst = false;
  private readonly quietTimer: TimerSlot;

  constructor(private readonly runtime: Pick<Runtime, "now" | "setTimeout" | "clearTimeout">) {
    this.quietTimer = new TimerSlot(runtime);
  }

  /** Records a tap; true when the tap may toggle the panel, false while a burst lasts. */
  tap(): boolean {
    const now = this.runtime.now();
    this.recent = this.recent.filter((time) => now - time <= BURST_WINDOW_MS);
    this.recent.push(now);
    if (this.recent.length >= BURST_TAPS) this.burst = true;
    this.quietTimer.start(BURST_QUIET_MS, () => {
      this.burst = false;
      this.recent = [];
    });
    return !this.burst;
  }

  /** Forgets every tap and stops the timer. */
  cancel(): void {
    this.quietTimer.cancel();
    this.burst = false;
    this.recent = [];
  }
}

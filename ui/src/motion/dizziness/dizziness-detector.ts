// A carried pet that is swung round in circles gets dizzy once it is let go. While the pet is
// carried the detector follows the face point every 50 ms and measures how fast it turns about
// the centroid of its recent positions. Only a steady turn counts: a pet held still, or shaken
// back and forth (which flips the heading by half a turn), never builds up circling time.
import { currentMetrics, facePointOf } from "../../behaviour/layout/layout";
import type { Cell } from "../../behaviour/pet-root/pet-cells";
import type { PetState } from "../../behaviour/pet-state";
import type { HostApi } from "../../host/host-api";
import type { Point } from "../../host/host-types";
import type { Runtime } from "../../host/runtime";
import type { DizzyPhase } from "../../presentation/figure/figure-inputs";
import { TimerSlot, type Scheduler } from "../../shared/timer-slot";
import { ViewStore } from "../../shared/view-store";
import { validFactor, validPoint } from "../pointer-sample/pointer-sample";

export type DizzinessHost = {
  window: Pick<HostApi["window"], "outerPosition" | "scaleFactor">;
};

export interface DizzinessView {
  phase: DizzyPhase;
}

export interface DizzinessDetectorOptions {
  runtime: Runtime;
  /** The page's shared clock for 50 ms polls; the module's own timers when absent. */
  pollClock?: Scheduler;
  host: DizzinessHost;
  initialState: PetState;
  /** These are read at every use, so the newest callback and cells of the root count. */
  carrying: () => boolean;
  onDizzy: () => void;
  busyRef: () => Cell<boolean> | undefined;
  flushReleaseRef: () => Cell<(() => void) | null> | undefined;
}

const POLL_MS = 50;
const MAX_ELAPSED_MS = 100;
const POSITION_WINDOW_MS = 700;
const FEWEST_SAMPLES = 4;
/** Closer than this to the centroid (times the pet scale), the heading means nothing. */
const MIN_RADIUS = 28;
/** A smaller turn is a pet held still; a larger one is a shake that flips the heading. */
const MIN_TURN = 0.04;
const MAX_TURN = 2.8;
const TURN_WINDOW_MS = 450;
/** Radians per second. */
const CIRCLING_RATE = 2.2;
const CIRCLING_TO_EARN_MS = 3_000;
const DECAY_NOT_CARRIED = 2.2;
const DECAY_NEAR_CENTROID = 1.8;
const DECAY_TURNING_SLOWLY = 1.4;
const DIZZY_MS = 2_000;
const SHAKE_MS = 650;
const COOL_DOWN_MS = 2_000;

interface Sample<T> {
  t: number;
  value: T;
}

/** An angle difference folded into -pi..pi. */
function wrapAngle(angle: number): number {
  let a = angle % (2 * Math.PI);
  if (a > Math.PI) a -= 2 * Math.PI;
  if (a < -Math.PI) a += 2 * Math.PI;
  return a;
}

async function readFacePoint(host: DizzinessHost): Promise<Point> {
  const [position, scale] = await Promise.all([
    host.window.outerPosition(),
    host.window.scaleFactor(),
  ]);
  const factor = validFactor(scale);
  const physical = validPoint(position);
  return facePointOf({ x: physical.x / factor, y: physical.y / factor });
}

export class DizzinessDetector {
  private readonly store = new ViewStore<DizzinessView>({ phase: "none" });
  private readonly pollTimer: TimerSlot;
  private readonly phaseTimer: TimerSlot;
  private state: PetState;
  private mounted = false;
  // Moves on whenever the polls stop, so that answers to polls of an earlier run are dropped.
  private generation = 0;
  private earned = false;
  private circlingMs = 0;
  private positions: Sample<Point>[] = [];
  private turns: Sample<number>[] = [];
  private previousHeading: number | null = null;
  private lastPollAt: number;
  private coolDownEnd = 0;
  private releaseCell: Cell<(() => void) | null> | undefined;

  constructor(private readonly options: DizzinessDetectorOptions) {
    this.pollTimer = new TimerSlot(options.pollClock ?? options.runtime);
    this.phaseTimer = new TimerSlot(options.runtime);
    this.state = options.initialState;
    this.lastPollAt = options.runtime.now();
  }

  get view(): DizzinessView {
    return this.store.current;
  }

  subscribe(listener: (view: DizzinessView) => void): () => void {
    return this.store.subscribe(listener);
  }

  mount(): void {
    this.mounted = true;
    this.releaseCell = this.options.flushReleaseRef();
    if (this.releaseCell) this.releaseCell.current = this.release;
    this.start();
  }

  unmount(): void {
    this.mounted = false;
    this.stop();
    if (this.releaseCell?.current === this.release) this.releaseCell.current = null;
    this.releaseCell = undefined;
  }

  /** The behaviour state of the latest draw; every change stops the polls and starts them anew. */
  setState(state: PetState): void {
    if (state === this.state) return;
    this.state = state;
    if (!this.mounted) return;
    this.stop();
    this.start();
  }

  /** Run by the root when a carry ends: a spell earned in the air plays now. */
  readonly release = (): void => {
    this.updateBusy();
    if (this.earned && this.store.current.phase === "none") this.startSpell();
  };

  private start(): void {
    if (this.state !== "SLEEPING") {
      this.pollTimer.start(POLL_MS, () => this.poll());
      return;
    }
    // A sleeping pet forgets any circling.
    this.circlingMs = 0;
    this.earned = false;
    this.clearSamples();
    this.updateBusy();
  }

  private stop(): void {
    this.generation += 1;
    this.pollTimer.cancel();
    this.phaseTimer.cancel();
    if (this.store.current.phase !== "none") this.setPhase("none");
  }

  private poll(): void {
    this.pollTimer.start(POLL_MS, () => this.poll());
    this.updateBusy();
    if (this.store.current.phase !== "none") return;
    const now = this.options.runtime.now();
    const elapsed = Math.min(Math.max(now - this.lastPollAt, 0), MAX_ELAPSED_MS);
    this.lastPollAt = now;
    if (!this.options.carrying()) {
      if (this.earned) {
        this.startSpell();
      } else {
        this.circlingMs = Math.max(0, this.circlingMs - DECAY_NOT_CARRIED * elapsed);
        this.clearSamples();
      }
      return;
    }
    if (now < this.coolDownEnd) {
      this.circlingMs = 0;
      this.earned = false;
      this.updateBusy();
      return;
    }
    if (this.earned) return;
    const asked = this.generation;
    readFacePoint(this.options.host).then(
      (face) => {
        if (asked !== this.generation || !this.options.carrying()) return;
        // A spell earned or started while this poll waited already took what it needed.
        if (this.earned || this.store.current.phase !== "none") return;
        this.track(now, elapsed, face);
      },
      () => {
        // A failed query changes nothing; the next poll asks again.
      },
    );
  }

  private track(now: number, elapsed: number, face: Point): void {
    this.positions.push({ t: now, value: face });
    this.positions = this.positions.filter((s) => now - s.t <= POSITION_WINDOW_MS);
    if (this.positions.length < FEWEST_SAMPLES) return;

    const n = this.positions.length;
    const cx = this.positions.reduce((sum, s) => sum + s.value.x, 0) / n;
    const cy = this.positions.reduce((sum, s) => sum + s.value.y, 0) / n;
    if (Math.hypot(face.x - cx, face.y - cy) < MIN_RADIUS * currentMetrics().scale) {
      this.previousHeading = null;
      this.circlingMs = Math.max(0, this.circlingMs - DECAY_NEAR_CENTROID * elapsed);
      return;
    }

    const heading = Math.atan2(face.y - cy, face.x - cx);
    const previous = this.previousHeading;
    this.previousHeading = heading;
    if (previous === null || elapsed === 0) return;
    const turn = Math.abs(wrapAngle(heading - previous));
    if (turn < MIN_TURN || turn > MAX_TURN) return;

    this.turns.push({ t: now, value: turn });
    this.turns = this.turns.filter((s) => now - s.t <= TURN_WINDOW_MS);
    const span = Math.max(1, Math.min(TURN_WINDOW_MS, now - this.turns[0]!.t));
    const rate = (this.turns.reduce((sum, s) => sum + s.value, 0) / span) * 1_000;
    if (rate < CIRCLING_RATE) {
      this.circlingMs = Math.max(0, this.circlingMs - DECAY_TURNING_SLOWLY * elapsed);
      return;
    }
    this.circlingMs += elapsed;
    if (this.circlingMs < CIRCLING_TO_EARN_MS) return;
    // Earned while still in the air; the spell plays when the pet is let go.
    this.earned = true;
    this.circlingMs = 0;
    this.clearSamples();
    this.updateBusy();
    this.notifyDizzy();
  }

  private startSpell(): void {
    if (this.store.current.phase !== "none") return;
    this.circlingMs = 0;
    this.earned = false;
    this.clearSamples();
    this.setPhase("dizzy");
    this.notifyDizzy();
    this.phaseTimer.start(DIZZY_MS, () => {
      this.setPhase("shake");
      this.phaseTimer.start(SHAKE_MS, () => {
        this.setPhase("none");
        this.coolDownEnd = this.options.runtime.now() + COOL_DOWN_MS;
      });
    });
  }

  /** Called from timers and answers, where nothing may throw. */
  private notifyDizzy(): void {
    try {
      this.options.onDizzy();
    } catch {
      // The spell goes on whatever the listener does.
    }
  }

  private setPhase(phase: DizzyPhase): void {
    this.store.update({ phase });
    this.updateBusy();
  }

  private clearSamples(): void {
    this.positions = [];
    this.turns = [];
    this.previousHeading = null;
  }

  private updateBusy(): void {
    const busy = this.earned || this.store.current.phase !== "none";
    const cell = this.options.busyRef();
    if (cell) cell.current = busy;
  }
}

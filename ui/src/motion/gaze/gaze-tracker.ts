// The pupils follow the pointer, and the pet notices when the pointer comes close to its face.
// The tracker polls the pointer and the window every 50 ms while the pet is in a state that
// looks around; during a carry or a flight it asks nothing and lets the pupils drift back to the
// centre, since the window then moves under the pointer and the answers would be meaningless.
import { currentMetrics, facePointOf } from "../../behaviour/layout/layout";
import type { PetState } from "../../behaviour/pet-state";
import type { Runtime } from "../../host/runtime";
import { REST_GAZE, type Gaze } from "../../presentation/figure/figure-inputs";
import { TimerSlot, type Scheduler } from "../../shared/timer-slot";
import { ViewStore } from "../../shared/view-store";
import { takePointerSample, type PointerSampleHost } from "../pointer-sample/pointer-sample";

export interface GazeView {
  gaze: Gaze;
  near: boolean;
}

export interface GazeTrackerOptions {
  runtime: Runtime;
  /** The page's shared clock for 50 ms polls; the module's own timers when absent. */
  pollClock?: Scheduler;
  host: PointerSampleHost;
  /** Read at every poll, so that the newest cell of the gesture controller counts. */
  physicsActive: () => boolean;
  initialState: PetState;
}

const POLL_MS = 50;
/** The pet does not follow the pointer with its eyes in these states. */
const STATES_WITHOUT_GAZE: ReadonlySet<PetState> = new Set([
  "SLEEPING",
  "SHY",
  "STRETCH",
  "BOUNCE",
  "ANGRY",
]);
/** Near radius to enter and to leave, times the pet scale: the gap keeps `near` from flickering. */
const NEAR_ENTER = 100;
const NEAR_LEAVE = 130;
/** The pointer distance, times the pet scale, at which the pupils reach their largest offset. */
const REFERENCE_DISTANCE = 90;
const MAX_SIDEWAYS = 4;
const MAX_DOWN = 8;
const MAX_UP = 3;
const FOLLOW_X = 0.6;
const FOLLOW_Y = 0.65;
/** After a carry or flight the pupils ease back onto the pointer instead of jumping. */
const SLOW_FOLLOW = 0.18;
const SLOW_PERIOD_MS = 380;
const CARRY_DECAY = 0.2;
const CARRY_SNAP = 0.04;

export function hasGaze(state: PetState): boolean {
  return !STATES_WITHOUT_GAZE.has(state);
}

function clamp(value: number, min: number, max: number): number {
  return Math.min(Math.max(value, min), max);
}

/** Where the pupils want to be for a pointer offset `dx`, `dy` from the face at pet scale `s`. */
export function gazeTarget(dx: number, dy: number, s: number): Gaze {
  const reach = REFERENCE_DISTANCE * s;
  return {
    x: clamp((dx / reach) * MAX_SIDEWAYS, -MAX_SIDEWAYS, MAX_SIDEWAYS),
    // The pupils look further down than up.
    y:
      dy >= 0
        ? clamp((dy / reach) * MAX_DOWN, 0, MAX_DOWN)
        : clamp((dy / reach) * MAX_UP, -MAX_UP, 0),
  };
}

export class GazeTracker {
  private readonly store = new ViewStore<GazeView>({ gaze: REST_GAZE, near: false });
  private readonly pollTimer: TimerSlot;
  private state: PetState;
  private mounted = false;
  private polling = false;
  // Moves on whenever polling stops, so that answers to polls of an earlier run are dropped.
  private generation = 0;
  /** Set while the pupils were decaying during a carry or flight. */
  private frozen = false;
  private slowUntil = -Infinity;

  constructor(private readonly options: GazeTrackerOptions) {
    this.pollTimer = new TimerSlot(options.pollClock ?? options.runtime);
    this.state = options.initialState;
  }

  get view(): GazeView {
    return this.store.current;
  }

  subscribe(listener: (view: GazeView) => void): () => void {
    return this.store.subscribe(listener);
  }

  mount(): void {
    this.mounted = true;
    this.sync();
  }

  unmount(): void {
    this.mounted = false;
    this.stopPolling();
  }

  /** The behaviour state of the latest draw; a change between two gazing states restarts nothing. */
  setState(state: PetState): void {
    this.state = state;
    if (this.mounted) this.sync();
  }

  private sync(): void {
    const active = hasGaze(this.state);
    if (active && !this.polling) {
      this.polling = true;
      this.poll();
    } else if (!active) {
      this.stopPolling();
      this.store.update({ gaze: REST_GAZE, near: false });
    }
  }

  private stopPolling(): void {
    this.polling = false;
    this.generation += 1;
    this.pollTimer.cancel();
    this.frozen = false;
    this.slowUntil = -Infinity;
  }

  private poll(): void {
    // The next poll is due in 50 ms whether or not this one has its answers by then.
    this.pollTimer.start(POLL_MS, () => this.poll());
    if (this.options.physicsActive()) {
      this.decay();
      return;
    }
    const asked = this.generation;
    const current = () => asked === this.generation && !this.options.physicsActive();
    takePointerSample(this.options.host).then(
      (sample) => {
        if (current()) this.follow(sample.pointer, facePointOf(sample.window));
      },
      () => {
        if (current()) this.store.update({ gaze: REST_GAZE, near: false });
      },
    );
  }

  /** During a carry or flight: no queries, pupils back toward the centre, the pointer is near. */
  private decay(): void {
    const { gaze } = this.store.current;
    let x = gaze.x * CARRY_DECAY;
    let y = gaze.y * CARRY_DECAY;
    if (Math.abs(x) < CARRY_SNAP && Math.abs(y) < CARRY_SNAP) [x, y] = [0, 0];
    this.frozen = true;
    this.store.update({ gaze: this.gazeOf(x, y), near: true });
  }

  private follow(pointer: { x: number; y: number }, face: { x: number; y: number }): void {
    const s = currentMetrics().scale;
    const dx = pointer.x - face.x;
    const dy = pointer.y - face.y;
    const distance = Math.hypot(dx, dy);
    const wasNear = this.store.current.near;
    const near = distance <= (wasNear ? NEAR_LEAVE : NEAR_ENTER) * s;
    const target = gazeTarget(dx, dy, s);
    const now = this.options.runtime.now();
    if (this.frozen) {
      this.frozen = false;
      this.slowUntil = now + SLOW_PERIOD_MS;
    }
    const slow = now < this.slowUntil;
    const fx = slow ? SLOW_FOLLOW : FOLLOW_X;
    const fy = slow ? SLOW_FOLLOW : FOLLOW_Y;
    const { gaze } = this.store.current;
    this.store.update({
      gaze: this.gazeOf(gaze.x * (1 - fx) + target.x * fx, gaze.y * (1 - fy) + target.y * fy),
      near,
    });
  }

  /** Keeps the published record when nothing changed, so an unchanged gaze redraws nothing. */
  private gazeOf(x: number, y: number): Gaze {
    const { gaze } = this.store.current;
    return gaze.x === x && gaze.y === y ? gaze : { x, y };
  }
}

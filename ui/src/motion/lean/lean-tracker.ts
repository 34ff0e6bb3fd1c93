// The pet leans its face toward the middle of its screen: at the right edge it looks left and
// tilts counter-clockwise, low on the screen it looks up. Near the middle it leans toward the
// pointer instead, blending from one to the other across the centre zone. The tracker polls
// every 50 ms, one poll at a time, and smooths what it finds so the face drifts rather than
// jumps; changes too small to see are not published, so they cost no redraw.
import { facePointOf } from "../../behaviour/layout/layout";
import type { HostApi } from "../../host/host-api";
import type { Monitor, Point } from "../../host/host-types";
import type { Runtime } from "../../host/runtime";
import { REST_LEAN, type Lean } from "../../presentation/figure/figure-inputs";
import { TimerSlot, type Scheduler } from "../../shared/timer-slot";
import { ViewStore } from "../../shared/view-store";
import { screenRectOf, usableMonitor } from "../placement/geometry";
import { validFactor, validPoint } from "../pointer-sample/pointer-sample";

export type LeanHost = {
  window: Pick<
    HostApi["window"],
    "outerPosition" | "currentMonitor" | "primaryMonitor" | "cursorPosition"
  >;
};

export interface LeanView {
  lean: Lean;
}

export interface LeanTrackerOptions {
  runtime: Runtime;
  /** The page's shared clock for 50 ms polls; the module's own timers when absent. */
  pollClock?: Scheduler;
  host: LeanHost;
  /** Read at every use, so that the newest cells of the gesture controller count. */
  capturing: () => boolean;
  physicsActive: () => boolean;
}

type Shift = Omit<Lean, "nearCenter">;

const POLL_MS = 50;
const MAX_SHIFT_X = 12;
const MAX_SHIFT_Y = 10;
const MAX_ROLL = 5;
const MAX_TIP_DEG = 10;
/** The centre zone's radius and the pointer's reach, as parts of the screen's sides. */
const ZONE_SHARE = 0.28;
const MIN_REACH_X = 160;
const MIN_REACH_Y = 140;
const KEEP = 0.82;
const SMALLEST_CHANGE = 0.08;
const FIELDS = ["shiftX", "shiftY", "roll", "tipDeg"] as const;

function clamp(value: number, min: number, max: number): number {
  return Math.min(Math.max(value, min), max);
}

/** The face shift (a, b) with the roll and tilt that go with it. */
export function leanOfShift(a: number, b: number): Shift {
  return {
    shiftX: a,
    shiftY: b,
    roll: clamp(-(a / MAX_SHIFT_X) * MAX_ROLL, -MAX_ROLL, MAX_ROLL),
    tipDeg: clamp((a / MAX_SHIFT_X) * MAX_TIP_DEG, -MAX_TIP_DEG, MAX_TIP_DEG),
  };
}

function mix(from: Shift, to: Shift, t: number): Shift {
  const mixed = { ...from };
  for (const field of FIELDS) mixed[field] = from[field] + (to[field] - from[field]) * t;
  return mixed;
}

/** A monitor answer that can be computed with, its own scale factor included; else none. */
function usableWithFactor(monitor: Monitor | null): Monitor | null {
  if (!usableMonitor(monitor)) return null;
  try {
    validFactor(monitor.scaleFactor);
    return monitor;
  } catch {
    return null;
  }
}

/** The monitor the window is on, else the primary one. */
async function monitorOf(host: LeanHost): Promise<Monitor | null> {
  const current = await host.window.currentMonitor().then(usableWithFactor, () => null);
  return current ?? usableWithFactor(await host.window.primaryMonitor());
}

export class LeanTracker {
  private readonly store = new ViewStore<LeanView>({ lean: REST_LEAN });
  private readonly pollTimer: TimerSlot;
  // Moves on at every mount and unmount: an answer counts only while the mount that asked lasts.
  private generation = 0;
  // Set from a poll's first query until it ends, whichever mount started it: an unmount drops
  // the answers but cannot take the requests back from the host.
  private waiting = false;
  private smoothed: Shift = leanOfShift(0, 0);

  constructor(private readonly options: LeanTrackerOptions) {
    this.pollTimer = new TimerSlot(options.pollClock ?? options.runtime);
  }

  get view(): LeanView {
    return this.store.current;
  }

  subscribe(listener: (view: LeanView) => void): () => void {
    return this.store.subscribe(listener);
  }

  mount(): void {
    this.generation += 1;
    this.poll();
  }

  unmount(): void {
    this.generation += 1;
    this.pollTimer.cancel();
  }

  private poll(): void {
    this.pollTimer.start(POLL_MS, () => this.poll());
    if (this.waiting || this.options.capturing()) return;
    this.waiting = true;
    const done = () => {
      this.waiting = false;
    };
    // A failed query changes nothing; the next poll asks again.
    this.measure(this.generation).then(done, done);
  }

  private async measure(asked: number): Promise<void> {
    const { host, capturing, physicsActive } = this.options;
    const [position, monitor] = await Promise.all([host.window.outerPosition(), monitorOf(host)]);
    if (asked !== this.generation || !monitor || capturing()) return;
    // Everything is in the logical pixels of that monitor.
    const k = monitor.scaleFactor;
    const physical = validPoint(position);
    const face = facePointOf({ x: physical.x / k, y: physical.y / k });
    const screen = screenRectOf(monitor, k);
    const centre = { x: screen.x + screen.w / 2, y: screen.y + screen.h / 2 };

    const ux = (centre.x - face.x) / (screen.w / 2);
    const uy = (centre.y - face.y) / (screen.h / 2);
    const base = leanOfShift(
      clamp(MAX_SHIFT_X * ux, -MAX_SHIFT_X, MAX_SHIFT_X),
      clamp(MAX_SHIFT_Y * uy, -MAX_SHIFT_Y, MAX_SHIFT_Y),
    );
    const distance = Math.hypot(face.x - centre.x, face.y - centre.y);
    const zone = ZONE_SHARE * Math.min(screen.w, screen.h);
    const side = Math.min(face.x - screen.x, screen.x + screen.w - face.x);
    const nearCenter = distance < side;

    let target = base;
    if (!physicsActive() && distance < zone) {
      const cursor = validPoint(await host.window.cursorPosition());
      if (asked !== this.generation || capturing() || physicsActive()) return;
      const pointer: Point = { x: cursor.x / k, y: cursor.y / k };
      const a = clamp((pointer.x - face.x) / Math.max(MIN_REACH_X, ZONE_SHARE * screen.w), -1, 1);
      const b = clamp((pointer.y - face.y) / Math.max(MIN_REACH_Y, ZONE_SHARE * screen.h), -1, 1);
      // At the very centre the pet leans toward the pointer, at the zone's edge toward the
      // screen's centre.
      target = mix(leanOfShift(MAX_SHIFT_X * a, MAX_SHIFT_Y * b), base, distance / zone);
    }
    this.smoothed = mix(target, this.smoothed, KEEP);
    this.publish(nearCenter);
  }

  private publish(nearCenter: boolean): void {
    const shown = this.store.current.lean;
    const moved = FIELDS.some((f) => Math.abs(this.smoothed[f] - shown[f]) >= SMALLEST_CHANGE);
    if (moved || nearCenter !== shown.nearCenter) {
      this.store.update({ lean: { ...this.smoothed, nearCenter } });
    }
  }
}

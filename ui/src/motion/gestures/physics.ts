// The arithmetic of carrying and throwing the pet: the release velocity, the pose the figure
// takes at speed, the limbs' spring, one step of a flight and the bounce off screen edges. It is
// kept free of timers and the host so that every number can be checked by itself.
//
// Lengths are logical pixels, speeds logical pixels per second, times seconds unless a name
// says otherwise; `s` is the pet scale, by which the lengths and speeds marked so grow.
import type { Point } from "../../host/host-types";
import { REST_MOTION, type Motion } from "../../presentation/figure/figure-inputs";
import {
  clampInto,
  hitBoxOf,
  monitorChoice,
  pointInRect,
  positionBoundsOf,
  type ScreenRect,
} from "../placement/geometry";

/** Distance from the press point, x s, beyond which a press becomes a carry. */
export const DRAG_THRESHOLD = 6;
/** A press held this long (ms) is no tap; the first long-pet check runs then. */
export const LONG_PET_DELAY_MS = 2_800;
export const LONG_PET_REPEAT_MS = 1_400;
export const LONG_PET_CHANCE = 0.4;
/** The share of the remaining distance a carried pet covers per 1/60 s. */
const CARRY_FOLLOW = 0.34;
export const VELOCITY_SAMPLES = 6;
/** Release speed cap, x s. */
const MAX_RELEASE_SPEED = 2_200;
/** Below this speed, x s, a flight ends. */
export const STOP_SPEED = 28;
/** A release needs this speed, x s, to become a flight: half as much again as the stop speed. */
export const MIN_FLING_SPEED = STOP_SPEED * 1.5;
/** Velocity decay rate per second. A flight has no gravity, only this drag. */
const DRAG = 3.2;
export const RESTITUTION = 0.12;
/** A wall hit at this speed or more is reported; it does not grow with the pet. */
export const WALL_BUMP_IMPACT = 220;
export const WALL_BUMP_GAP_MS = 900;
const MIN_STEP = 0.001;
const MAX_STEP = 0.05;
/** How far behind its velocity a flying pet seems to lag, in seconds of travel. */
export const FLIGHT_LAG = 0.04;
const STRETCH_LAG_REFERENCE = 72;
const STRETCH_SPEED_REFERENCE = 900;
const MAX_STRETCH = 0.14;
/** An angle is only remembered while the pet is visibly stretched. */
const VISIBLE_STRETCH = 0.002;
const REMEMBERED_STRETCH = 1.002;
const EYE_SPREAD_SPEED = 2_000;
const EYE_SPREAD_PX = 2.5;
const SWING_SPEED_FACTOR = 0.055;
const SWING_TILT_FACTOR = 0.85;
const SWING_LIMIT = 34;
const SWING_STIFFNESS = 32;
const SWING_DAMPING = 4.8;
const LIFT_SPEED_FACTOR = 0.038;
const LIFT_LIMIT = 18;
const LIFT_FOLLOW = 0.22;

export interface VelocitySample {
  /** Milliseconds. */
  t: number;
  x: number;
  y: number;
}

/** The limbs' damped spring: swing and lift in degrees, the swing's speed in degrees per second. */
export interface LimbSwing {
  swing: number;
  swingVel: number;
  lift: number;
}

export const LIMBS_AT_REST: LimbSwing = { swing: 0, swingVel: 0, lift: 0 };

/** What a motion remembers from one published record to the next. */
export interface PoseMemory {
  /** The last stretch direction shown, kept so the pet relaxes without turning. */
  stretchAngleDeg: number;
  /** The eyes have spread at speed: they stay spread until the motion ends. */
  eyeSpread: boolean;
  /** The pet answered a wall bump: the eyes stay together for the rest of the motion. */
  bumpAnswered: boolean;
}

export const FRESH_POSE_MEMORY: PoseMemory = {
  stretchAngleDeg: 0,
  eyeSpread: false,
  bumpAnswered: false,
};

function clamp(value: number, min: number, max: number): number {
  return Math.min(max, Math.max(min, value));
}

export function magnitude(v: Point): number {
  return Math.hypot(v.x, v.y);
}

/** Seconds between two frames, from the previous frame's time stamp (0: none yet). */
export function frameStep(nowMs: number, previousMs: number): number {
  const previous = previousMs === 0 ? nowMs : previousMs;
  return clamp((nowMs - previous) / 1000, MIN_STEP, MAX_STEP);
}

/** The share of the way to the pointer a carried pet covers in `dt`, at any frame rate. */
export function followFactor(dt: number): number {
  return 1 - Math.pow(1 - CARRY_FOLLOW, dt * 60);
}

/** Adds a sample and keeps only the newest ones. */
export function addSample(
  samples: readonly VelocitySample[],
  sample: VelocitySample,
): VelocitySample[] {
  return [...samples, sample].slice(-VELOCITY_SAMPLES);
}

/** The velocity across the kept samples, capped at 2,200 x s in the same direction. */
export function releaseVelocity(samples: readonly VelocitySample[], s: number): Point {
  if (samples.length < 2) return { x: 0, y: 0 };
  const oldest = samples[0]!;
  const newest = samples[samples.length - 1]!;
  const span = (newest.t - oldest.t) / 1000;
  if (span <= MIN_STEP) return { x: 0, y: 0 };
  const v = { x: (newest.x - oldest.x) / span, y: (newest.y - oldest.y) / span };
  const speed = magnitude(v);
  const cap = MAX_RELEASE_SPEED * s;
  return speed > cap ? { x: (v.x / speed) * cap, y: (v.y / speed) * cap } : v;
}

/**
 * The tilt, squash and stretch and startled eyes of a pet moving at `v` and trailing its target
 * by `lag`. The limbs are left at 0: the frame fills them from the spring.
 */
export function computePose(
  v: Point,
  lag: Point,
  carrying: boolean,
  flinging: boolean,
  memory: PoseMemory,
  s: number,
): Motion {
  const speed = magnitude(v);
  const lagLength = magnitude(lag);
  const tipDeg = clamp(-0.012 * v.x, -14, 14) + clamp(0.004 * v.y, -4, 6);
  let direction: Point = { x: 0, y: 0 };
  if (lagLength > 1) direction = { x: lag.x / lagLength, y: lag.y / lagLength };
  else if (speed > 1) direction = { x: v.x / speed, y: v.y / speed };
  const byLag = clamp(lagLength / (STRETCH_LAG_REFERENCE * s), 0, 1);
  const bySpeed = clamp(speed / (STRETCH_SPEED_REFERENCE * s), 0, 1);
  const amount = MAX_STRETCH * Math.max(byLag, 0.75 * bySpeed);
  const moving = carrying || flinging;
  const startled = memory.eyeSpread || speed >= EYE_SPREAD_SPEED * s;
  return {
    tipDeg,
    stretchAlong: clamp(1 + amount, 1, 1 + MAX_STRETCH),
    stretchPerp: clamp(1 - 0.55 * amount, 0.88, 1),
    stretchAngleDeg:
      amount > VISIBLE_STRETCH
        ? (Math.atan2(direction.y, direction.x) * 180) / Math.PI
        : memory.stretchAngleDeg,
    gazeApartPx: !memory.bumpAnswered && moving && startled ? EYE_SPREAD_PX : 0,
    limbSwingDeg: 0,
    limbLiftDeg: 0,
    carrying,
    flinging,
  };
}

/** The record of a pet at rest, still facing the way it was last stretched. */
export function restMotion(memory: PoseMemory): Motion {
  return { ...REST_MOTION, stretchAngleDeg: memory.stretchAngleDeg };
}

/**
 * What publishing `record` leaves to remember. A record with neither carrying nor flinging ends
 * the motion, so it clears the latches; the caller also puts the limbs back at rest then.
 */
export function rememberPublished(memory: PoseMemory, record: Motion): PoseMemory {
  const stretchAngleDeg =
    record.stretchAlong > REMEMBERED_STRETCH ? record.stretchAngleDeg : memory.stretchAngleDeg;
  if (!record.carrying && !record.flinging) {
    return { stretchAngleDeg, eyeSpread: false, bumpAnswered: false };
  }
  return {
    stretchAngleDeg,
    eyeSpread: memory.eyeSpread || record.gazeApartPx > 0,
    bumpAnswered: memory.bumpAnswered,
  };
}

/** One step of the limbs' spring toward the swing of a pet moving at `v` and tilted by `tilt`. */
export function limbSwingStep(
  limbs: LimbSwing,
  v: Point,
  tilt: number,
  dt: number,
  s: number,
): LimbSwing {
  const target = clamp(
    -(v.x / s) * SWING_SPEED_FACTOR + tilt * SWING_TILT_FACTOR,
    -SWING_LIMIT,
    SWING_LIMIT,
  );
  const acceleration = (target - limbs.swing) * SWING_STIFFNESS - limbs.swingVel * SWING_DAMPING;
  const swingVel = limbs.swingVel + acceleration * dt;
  const swing = clamp(limbs.swing + swingVel * dt, -SWING_LIMIT, SWING_LIMIT);
  const liftTarget = clamp((v.y / s) * LIFT_SPEED_FACTOR, -LIFT_LIMIT, LIFT_LIMIT);
  const liftFactor = 1 - Math.pow(1 - LIFT_FOLLOW, dt * 60);
  return { swing, swingVel, lift: limbs.lift + (liftTarget - limbs.lift) * liftFactor };
}

export interface WallResolution {
  position: Point;
  velocity: Point;
  /** The largest velocity component that struck an edge; 0 when nothing was hit. */
  impact: number;
}

type Axis = "x" | "y";

/**
 * Keeps a flying pet's hit box on its screen and bounces it off the edges. A pet whose hit box
 * centre has crossed onto a neighbouring screen is handed over to that screen instead.
 */
export function resolveWalls(
  position: Point,
  velocity: Point,
  rects: readonly ScreenRect[],
  restitution: number,
): WallResolution {
  const p = { ...position };
  const v = { ...velocity };
  let impact = 0;
  const chosen = monitorChoice(p, rects);
  if (!chosen) return { position: p, velocity: v, impact };

  const resolveAxis = (screen: ScreenRect, axis: Axis) => {
    const bounds = positionBoundsOf(screen);
    const [min, max] = axis === "x" ? [bounds.minX, bounds.maxX] : [bounds.minY, bounds.maxY];
    if (p[axis] >= min && p[axis] <= max) return;
    const box = hitBoxOf(p);
    const centre = { x: box.cx, y: box.cy };
    const neighbour = rects.find((rect) => rect !== screen && pointInRect(rect, centre));
    if (neighbour) {
      Object.assign(p, clampInto(p, neighbour));
      return;
    }
    if (p[axis] < min) {
      p[axis] = min;
      if (v[axis] < 0) {
        impact = Math.max(impact, -v[axis]);
        v[axis] = Math.abs(v[axis]) * restitution;
      }
    } else {
      p[axis] = max;
      if (v[axis] > 0) {
        impact = Math.max(impact, v[axis]);
        v[axis] = -Math.abs(v[axis]) * restitution;
      }
    }
  };

  resolveAxis(chosen, "x");
  resolveAxis(monitorChoice(p, rects) ?? chosen, "y");
  return { position: p, velocity: v, impact };
}

/**
 * One step of a flight: drag slows the pet, it moves on with the slowed velocity, and the screen
 * edges stop or turn it. Without screens there are no walls.
 */
export function flingStep(
  position: Point,
  velocity: Point,
  dt: number,
  rects: readonly ScreenRect[],
): WallResolution {
  const decay = Math.exp(-DRAG * dt);
  const v = { x: velocity.x * decay, y: velocity.y * decay };
  const p = { x: position.x + v.x * dt, y: position.y + v.y * dt };
  if (rects.length === 0) return { position: p, velocity: v, impact: 0 };
  return resolveWalls(p, v, rects, RESTITUTION);
}

import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { applySize, resetLayoutModelForTests } from "../../behaviour/layout/layout";
import type { Point } from "../../host/host-types";
import type { ScreenRect } from "../placement/geometry";
import {
  addSample,
  computePose,
  flingStep,
  followFactor,
  frameStep,
  FRESH_POSE_MEMORY,
  limbSwingStep,
  LIMBS_AT_REST,
  magnitude,
  releaseVelocity,
  rememberPublished,
  resolveWalls,
  restMotion,
  RESTITUTION,
  type LimbSwing,
  type PoseMemory,
  type VelocitySample,
} from "./physics";

// At scale 1 with the panel closed the hit box spans x + 10 to x + 124 and y + 34 to y + 170, so
// on a 1920 x 1080 screen at (0, 0) a window position may run from (-10, -34) to (1796, 910).
const FULL_HD: ScreenRect = { x: 0, y: 0, w: 1920, h: 1080 };
const RIGHT_OF_FULL_HD: ScreenRect = { x: 1920, y: 0, w: 1920, h: 1080 };

beforeEach(() => applySize(1));
afterEach(() => resetLayoutModelForTests());

/** A straight drag sampled every `stepMs` at `speed` px/s along `direction`. */
function straightDrag(speed: number, direction: Point, count: number, stepMs = 16) {
  let samples: VelocitySample[] = [];
  for (let i = 0; i < count; i++) {
    const t = 1_000 + i * stepMs;
    const travelled = (speed * i * stepMs) / 1000;
    samples = addSample(samples, { t, x: direction.x * travelled, y: direction.y * travelled });
  }
  return samples;
}

/** A whole flight at 60 frames per second, the first frame with the minimum step. */
function fly(velocity: Point, s: number, rects: ScreenRect[] = [], from: Point = { x: 0, y: 0 }) {
  let position = from;
  let v = velocity;
  let frames = 0;
  while (frames < 10_000) {
    frames++;
    const step = flingStep(position, v, frames === 1 ? 0.001 : 1 / 60, rects);
    position = step.position;
    v = step.velocity;
    if (magnitude(v) < 28 * s) break;
  }
  return { frames, position, velocity: v };
}

describe("frame timing", () => {
  it.each([
    { name: "the first frame of a motion", now: 5_000, previous: 0, dt: 0.001 },
    { name: "a frame at 60 fps", now: 1_016, previous: 1_000, dt: 0.016 },
    { name: "two frames too close", now: 1_000.5, previous: 1_000, dt: 0.001 },
    { name: "a stalled frame", now: 1_400, previous: 1_000, dt: 0.05 },
  ])("$name steps $dt s", ({ now, previous, dt }) => {
    expect(frameStep(now, previous)).toBeCloseTo(dt, 12);
  });

  it("follows 34 % of the way per 1/60 s, whatever the frame rate", () => {
    expect(followFactor(1 / 60)).toBeCloseTo(0.34, 12);
    // Two frames at 120 fps cover what one frame at 60 fps covers.
    const half = followFactor(1 / 120);
    expect(1 - (1 - half) ** 2).toBeCloseTo(0.34, 12);
  });
});

describe("release velocity", () => {
  it.each([
    { name: "no samples", samples: [], s: 1, expected: { x: 0, y: 0 } },
    { name: "one sample", samples: [{ t: 5, x: 3, y: 4 }], s: 1, expected: { x: 0, y: 0 } },
    {
      name: "samples 1 ms apart",
      samples: [
        { t: 100, x: 0, y: 0 },
        { t: 101, x: 50, y: 0 },
      ],
      s: 1,
      expected: { x: 0, y: 0 },
    },
    {
      name: "the oldest and newest of the kept samples",
      samples: [
        { t: 0, x: 0, y: 0 },
        { t: 50, x: 999, y: -999 },
        { t: 100, x: 30, y: -40 },
      ],
      s: 1,
      expected: { x: 300, y: -400 },
    },
    {
      name: "a drag at 1,000 px/s",
      samples: straightDrag(1_000, { x: 1, y: 0 }, 6),
      s: 1,
      expected: { x: 1_000, y: 0 },
    },
    {
      name: "5,000 px/s cut to 2,200 in the same direction at scale 1",
      samples: straightDrag(5_000, { x: 0.6, y: -0.8 }, 6),
      s: 1,
      expected: { x: 1_320, y: -1_760 },
    },
    {
      name: "5,000 px/s cut to 2,970 at scale 1.35",
      samples: straightDrag(5_000, { x: -1, y: 0 }, 6),
      s: 1.35,
      expected: { x: -2_970, y: 0 },
    },
  ])("$name", ({ samples, s, expected }) => {
    const v = releaseVelocity(samples, s);
    expect(v.x).toBeCloseTo(expected.x, 6);
    expect(v.y).toBeCloseTo(expected.y, 6);
  });

  it("keeps only the newest six samples, so a throw follows the end of the gesture", () => {
    // Slow at first, then fast: the slow start falls out of the window.
    let samples: VelocitySample[] = [];
    for (let i = 0; i < 4; i++) samples = addSample(samples, { t: i * 16, x: i, y: 0 });
    for (let i = 1; i <= 5; i++)
      samples = addSample(samples, { t: 48 + i * 16, x: 3 + i * 16, y: 0 });
    expect(samples).toHaveLength(6);
    expect(samples[0]).toEqual({ t: 48, x: 3, y: 0 });
    expect(releaseVelocity(samples, 1).x).toBeCloseTo(1_000, 9);
  });
});

describe("a flight", () => {
  it.each([
    // The Part's figures: the speed falls below 28 px/s at the 68th frame after about 296 px.
    { name: "1,000 px/s", release: 1_000, frames: 68, distance: 295.76 },
    { name: "5,000 px/s, cut to 2,200", release: 5_000, frames: 83, distance: 660.97 },
  ])("at $name, scale 1, 60 fps, settles after $frames frames", ({ release, frames, distance }) => {
    const v = releaseVelocity(straightDrag(release, { x: 1, y: 0 }, 6), 1);
    const flight = fly(v, 1);
    expect(flight.frames).toBe(frames);
    expect(flight.position.x).toBeCloseTo(distance, 2);
    expect(flight.position.y).toBe(0);
  });

  it("slows by e^(-3.2/60) per frame after the first", () => {
    const first = flingStep({ x: 0, y: 0 }, { x: 1_000, y: 0 }, 0.001, []);
    const second = flingStep(first.position, first.velocity, 1 / 60, []);
    expect(second.velocity.x / first.velocity.x).toBeCloseTo(Math.exp(-3.2 / 60), 12);
    // The move uses the slowed velocity.
    expect(second.position.x - first.position.x).toBeCloseTo(second.velocity.x / 60, 12);
  });

  it("without screens has no walls and still stops by drag", () => {
    const flight = fly({ x: -2_200, y: 0 }, 1, [], { x: 10, y: 10 });
    expect(flight.frames).toBe(83);
    expect(flight.position.x).toBeCloseTo(10 - 660.97, 2);
  });
});

describe("walls", () => {
  it.each([
    {
      name: "a hit on the right edge at 1,000 px/s bounces back at 120",
      position: { x: 1_800, y: 400 },
      velocity: { x: 1_000, y: 0 },
      expected: { x: 1_796, y: 400 },
      bounced: { x: -120, y: 0 },
      impact: 1_000,
    },
    {
      name: "a hit on the left edge at 200 px/s has an impact of 200",
      position: { x: -15, y: 400 },
      velocity: { x: -200, y: 30 },
      expected: { x: -10, y: 400 },
      bounced: { x: 24, y: 30 },
      impact: 200,
    },
    {
      name: "a corner hit reports the larger component",
      position: { x: 1_797, y: 911 },
      velocity: { x: 300, y: 700 },
      expected: { x: 1_796, y: 910 },
      bounced: { x: -36, y: -84 },
      impact: 700,
    },
    {
      name: "an edge touched while moving away from it is no bounce",
      position: { x: -12, y: -40 },
      velocity: { x: 500, y: 80 },
      expected: { x: -10, y: -34 },
      bounced: { x: 500, y: 80 },
      impact: 0,
    },
    {
      name: "inside the screen nothing changes",
      position: { x: 500, y: 500 },
      velocity: { x: 900, y: -900 },
      expected: { x: 500, y: 500 },
      bounced: { x: 900, y: -900 },
      impact: 0,
    },
  ])("$name", ({ position, velocity, expected, bounced, impact }) => {
    const result = resolveWalls(position, velocity, [FULL_HD], RESTITUTION);
    expect(result.position).toEqual(expected);
    expect(result.velocity.x).toBeCloseTo(bounced.x, 9);
    expect(result.velocity.y).toBeCloseTo(bounced.y, 9);
    expect(result.impact).toBe(impact);
  });

  it.each([
    {
      // The hit box centre is still on the left screen: the shared edge is a wall like any other.
      name: "bounces off an edge shared with a neighbour while its centre stays on its screen",
      position: { x: 1_820, y: 400 },
      velocity: { x: 1_000, y: 0 },
      expected: { x: 1_796, y: 400 },
      bounced: { x: -120, y: 0 },
      impact: 1_000,
    },
    {
      // A step that carries the centre across hands the pet to the right screen, unslowed.
      name: "passes onto the neighbour when one step carries its centre across",
      position: { x: 1_860, y: 400 },
      velocity: { x: 2_200, y: 0 },
      expected: { x: 1_910, y: 400 },
      bounced: { x: 2_200, y: 0 },
      impact: 0,
    },
    {
      name: "flies on over the neighbour once it is fully there",
      position: { x: 2_500, y: 400 },
      velocity: { x: 2_200, y: 0 },
      expected: { x: 2_500, y: 400 },
      bounced: { x: 2_200, y: 0 },
      impact: 0,
    },
    {
      name: "bounces off the far edge of the neighbour",
      position: { x: 3_720, y: 400 },
      velocity: { x: 400, y: 0 },
      expected: { x: 3_716, y: 400 },
      bounced: { x: -48, y: 0 },
      impact: 400,
    },
  ])("two screens side by side: $name", ({ position, velocity, expected, bounced, impact }) => {
    const result = resolveWalls(position, velocity, [FULL_HD, RIGHT_OF_FULL_HD], RESTITUTION);
    expect(result.position).toEqual(expected);
    expect(result.velocity.x).toBeCloseTo(bounced.x, 9);
    expect(result.velocity.y).toBeCloseTo(bounced.y, 9);
    expect(result.impact).toBe(impact);
  });

  it("hands the pet to an overlapping screen that holds its centre instead of bouncing", () => {
    // The second screen overlaps the first one's right part and reaches further right.
    const overlapping: ScreenRect = { x: 1_000, y: 0, w: 1_920, h: 1_080 };
    const result = resolveWalls(
      { x: 1_850, y: 400 },
      { x: 600, y: 0 },
      [FULL_HD, overlapping],
      RESTITUTION,
    );
    expect(result.position).toEqual({ x: 1_850, y: 400 });
    expect(result.velocity).toEqual({ x: 600, y: 0 });
    expect(result.impact).toBe(0);
  });

  it("has no walls without screens", () => {
    const result = resolveWalls({ x: -5_000, y: 9_000 }, { x: -10, y: 10 }, [], RESTITUTION);
    expect(result).toEqual({
      position: { x: -5_000, y: 9_000 },
      velocity: { x: -10, y: 10 },
      impact: 0,
    });
  });
});

describe("pose", () => {
  const memory = (changes: Partial<PoseMemory> = {}): PoseMemory => ({
    ...FRESH_POSE_MEMORY,
    stretchAngleDeg: 33,
    ...changes,
  });

  it.each([
    {
      name: "carried right at 1,000 px/s with no lag",
      v: { x: 1_000, y: 0 },
      lag: { x: 0, y: 0 },
      s: 1,
      carrying: true,
      pose: {
        tipDeg: -12,
        stretchAlong: 1.105,
        stretchPerp: 0.94225,
        stretchAngleDeg: 0,
        gazeApartPx: 0,
      },
    },
    {
      name: "rising at 500 px/s tilts back by 2",
      v: { x: 0, y: -500 },
      lag: { x: 0, y: 0 },
      s: 1,
      carrying: true,
      pose: {
        tipDeg: -2,
        stretchAlong: 1 + 0.105 * (500 / 900),
        stretchPerp: 1 - 0.55 * 0.105 * (500 / 900),
        stretchAngleDeg: -90,
        gazeApartPx: 0,
      },
    },
    {
      name: "flung down-left at speed: tilt and stretch at their limits, eyes spread",
      v: { x: -3_000, y: 3_000 },
      lag: { x: -120, y: 120 },
      s: 1,
      carrying: false,
      pose: {
        tipDeg: 20,
        stretchAlong: 1.14,
        stretchPerp: 0.923,
        stretchAngleDeg: 135,
        gazeApartPx: 2.5,
      },
    },
    {
      name: "half the lag reference stretches by half",
      v: { x: 0, y: 0 },
      lag: { x: 36, y: 0 },
      s: 1,
      carrying: true,
      pose: {
        tipDeg: 0,
        stretchAlong: 1.07,
        stretchPerp: 1 - 0.55 * 0.07,
        stretchAngleDeg: 0,
        gazeApartPx: 0,
      },
    },
    {
      name: "a bigger pet needs more lag for the same stretch",
      v: { x: 0, y: 0 },
      lag: { x: 36, y: 0 },
      s: 1.35,
      carrying: true,
      pose: {
        tipDeg: 0,
        stretchAlong: 1 + 0.14 * (36 / 97.2),
        stretchPerp: 1 - 0.55 * 0.14 * (36 / 97.2),
        stretchAngleDeg: 0,
        gazeApartPx: 0,
      },
    },
    {
      name: "the lag gives the direction when there is lag",
      v: { x: 500, y: 0 },
      lag: { x: 0, y: 10 },
      s: 1,
      carrying: true,
      pose: {
        tipDeg: -6,
        stretchAlong: 1 + 0.105 * (500 / 900),
        stretchPerp: 1 - 0.55 * 0.105 * (500 / 900),
        stretchAngleDeg: 90,
        gazeApartPx: 0,
      },
    },
    {
      name: "barely moving keeps the remembered angle",
      v: { x: 0.5, y: 0 },
      lag: { x: 0.5, y: 0 },
      s: 1,
      carrying: true,
      pose: {
        tipDeg: -0.006,
        stretchAlong: 1 + 0.14 * (0.5 / 72),
        stretchPerp: 1 - 0.55 * 0.14 * (0.5 / 72),
        stretchAngleDeg: 33,
        gazeApartPx: 0,
      },
    },
  ])("$name", ({ v, lag, s, carrying, pose }) => {
    const result = computePose(v, lag, carrying, !carrying, memory(), s);
    expect(result.tipDeg).toBeCloseTo(pose.tipDeg, 9);
    expect(result.stretchAlong).toBeCloseTo(pose.stretchAlong, 9);
    expect(result.stretchPerp).toBeCloseTo(pose.stretchPerp, 9);
    expect(result.stretchAngleDeg).toBeCloseTo(pose.stretchAngleDeg, 9);
    expect(result.gazeApartPx).toBe(pose.gazeApartPx);
    expect([result.limbSwingDeg, result.limbLiftDeg]).toEqual([0, 0]);
    expect([result.carrying, result.flinging]).toEqual([carrying, !carrying]);
  });

  it.each([
    { name: "at 2,000 px/s at scale 1", speed: 2_000, s: 1, spread: 2.5 },
    { name: "just under 2,000 px/s", speed: 1_999, s: 1, spread: 0 },
    { name: "at 2,000 px/s at scale 1.35", speed: 2_000, s: 1.35, spread: 0 },
    { name: "at 2,700 px/s at scale 1.35", speed: 2_700, s: 1.35, spread: 2.5 },
  ])("spreads the eyes $name: $spread", ({ speed, s, spread }) => {
    const pose = computePose({ x: 0, y: speed }, { x: 0, y: 0 }, true, false, FRESH_POSE_MEMORY, s);
    expect(pose.gazeApartPx).toBe(spread);
  });

  it("keeps the eyes spread once they were, until the motion ends", () => {
    const fast = computePose({ x: 2_100, y: 0 }, { x: 0, y: 0 }, true, false, FRESH_POSE_MEMORY, 1);
    let remembered = rememberPublished(FRESH_POSE_MEMORY, fast);
    const slow = computePose({ x: 100, y: 0 }, { x: 0, y: 0 }, false, true, remembered, 1);
    expect(slow.gazeApartPx).toBe(2.5);
    remembered = rememberPublished(remembered, slow);
    remembered = rememberPublished(remembered, restMotion(remembered));
    expect(
      computePose({ x: 100, y: 0 }, { x: 0, y: 0 }, true, false, remembered, 1).gazeApartPx,
    ).toBe(0);
  });

  it("keeps the eyes together for the rest of a motion whose bump was answered", () => {
    const answered = { ...FRESH_POSE_MEMORY, eyeSpread: false, bumpAnswered: true };
    const fast = computePose({ x: 3_000, y: 0 }, { x: 0, y: 0 }, false, true, answered, 1);
    expect(fast.gazeApartPx).toBe(0);
    const kept = rememberPublished(answered, fast);
    expect(kept.bumpAnswered).toBe(true);
    // The next motion starts afresh.
    const next = rememberPublished(kept, restMotion(kept));
    expect(computePose({ x: 3_000, y: 0 }, { x: 0, y: 0 }, true, false, next, 1).gazeApartPx).toBe(
      2.5,
    );
  });

  it("is never startled at rest", () => {
    const startled = { ...FRESH_POSE_MEMORY, eyeSpread: true };
    expect(
      computePose({ x: 3_000, y: 0 }, { x: 0, y: 0 }, false, false, startled, 1).gazeApartPx,
    ).toBe(0);
  });

  it("remembers the angle of a visibly stretched record and rests facing it", () => {
    const stretched = computePose(
      { x: 0, y: 900 },
      { x: 0, y: 0 },
      false,
      true,
      FRESH_POSE_MEMORY,
      1,
    );
    const remembered = rememberPublished(FRESH_POSE_MEMORY, stretched);
    expect(remembered.stretchAngleDeg).toBe(90);
    const rest = restMotion(remembered);
    expect(rest).toMatchObject({
      stretchAngleDeg: 90,
      stretchAlong: 1,
      tipDeg: 0,
      carrying: false,
    });
    // A record stretched by less than 0.002 does not move the remembered angle.
    const faint = { ...stretched, stretchAlong: 1.0015, stretchAngleDeg: -45 };
    expect(rememberPublished(remembered, faint).stretchAngleDeg).toBe(90);
  });
});

describe("limb swing", () => {
  function run(limbs: LimbSwing, v: Point, tilt: number, s: number, frames: number) {
    let state = limbs;
    for (let i = 0; i < frames; i++) state = limbSwingStep(state, v, tilt, 1 / 60, s);
    return state;
  }

  it.each([
    {
      name: "a pet carried right swings its limbs back",
      v: { x: 200, y: 0 },
      tilt: -2.4,
      s: 1,
      swing: -13.04,
    },
    {
      name: "the same speed swings a bigger pet less",
      v: { x: 200, y: 0 },
      tilt: 0,
      s: 2,
      swing: -5.5,
    },
    { name: "tilt alone", v: { x: 0, y: 0 }, tilt: 10, s: 1, swing: 8.5 },
    {
      name: "a huge speed is held at the limit",
      v: { x: -20_000, y: 0 },
      tilt: 0,
      s: 1,
      swing: 34,
    },
  ])("settles on its target: $name", ({ v, tilt, s, swing }) => {
    const settled = run(LIMBS_AT_REST, v, tilt, s, 600);
    expect(settled.swing).toBeCloseTo(swing, 6);
    expect(Math.abs(settled.swing)).toBeLessThanOrEqual(34);
  });

  it("overshoots like a spring, but never beyond 34 degrees", () => {
    let state = LIMBS_AT_REST;
    let furthest = 0;
    for (let i = 0; i < 120; i++) {
      state = limbSwingStep(state, { x: -5_000, y: 0 }, 14, 1 / 60, 1);
      furthest = Math.max(furthest, state.swing);
    }
    expect(furthest).toBe(34);
    // The speed itself is not clamped.
    const kicked = limbSwingStep(
      { swing: 0, swingVel: 9_000, lift: 0 },
      { x: 0, y: 0 },
      0,
      0.01,
      1,
    );
    expect(kicked.swing).toBe(34);
    expect(kicked.swingVel).toBeGreaterThan(8_000);
  });

  it("lifts 22 % of the way per 1/60 s toward the fall speed's lift, at any frame rate", () => {
    const one = limbSwingStep(LIMBS_AT_REST, { x: 0, y: 250 }, 0, 1 / 60, 1);
    expect(one.lift).toBeCloseTo(0.22 * 9.5, 9);
    let two = limbSwingStep(LIMBS_AT_REST, { x: 0, y: 250 }, 0, 1 / 120, 1);
    two = limbSwingStep(two, { x: 0, y: 250 }, 0, 1 / 120, 1);
    expect(two.lift).toBeCloseTo(one.lift, 9);
    expect(run(LIMBS_AT_REST, { x: 0, y: -9_000 }, 0, 1, 300).lift).toBeCloseTo(-18, 6);
  });
});

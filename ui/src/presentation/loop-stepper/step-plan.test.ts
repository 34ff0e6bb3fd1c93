import { describe, expect, it } from "vitest";
import {
  FIRST_SAMPLE_COUNT,
  INTERPOLATION_TOLERANCE,
  interpolationError,
  planSteps,
  segmentAt,
  type LoopSamples,
} from "./step-plan";

/** CSS ease-in-out, cubic-bezier(0.42, 0, 0.58, 1), solved for the curve parameter by bisection. */
function easeInOut(x: number): number {
  const bezier = (t: number, p1: number, p2: number) =>
    3 * (1 - t) ** 2 * t * p1 + 3 * (1 - t) * t ** 2 * p2 + t ** 3;
  let low = 0;
  let high = 1;
  for (let i = 0; i < 60; i++) {
    const middle = (low + high) / 2;
    if (bezier(middle, 0.42, 0.58) < x) low = middle;
    else high = middle;
  }
  return bezier((low + high) / 2, 0, 1);
}

/** A loop from 0 to `amplitude` at half cycle and back, eased both ways, as keyframes draw it. */
const bob = (amplitude: number, cycle: number) => (t: number) => {
  const half = cycle / 2;
  const u = ((t % cycle) + cycle) % cycle;
  return amplitude * (u < half ? easeInOut(u / half) : 1 - easeInOut((u - half) / half));
};

/** A rise that jumps back to its start when the loop restarts, as the floating hearts do. */
const rise = (height: number, cycle: number) => (t: number) =>
  height * easeInOut((((t % cycle) + cycle) % cycle) / cycle);

/** Samples as the stepper takes them: doubled until straight lines follow the curves. */
function sampled(cycle: number, curves: ((t: number) => number)[]): LoopSamples {
  const at = (t: number) => Float64Array.from(curves.map((curve) => curve(t)));
  for (let count = FIRST_SAMPLE_COUNT; ; count = count * 2 - 1) {
    const values = Array.from({ length: count }, (_, k) =>
      at(k === count - 1 ? cycle - 0.5 : (k * cycle) / (count - 1)),
    );
    if (interpolationError(values) <= INTERPOLATION_TOLERANCE) return { cycle, values };
  }
}

/** The largest gap between the stepped and the smooth loop over a fine sweep of the cycle. */
function worstError(cycle: number, curves: ((t: number) => number)[], tolerance: number) {
  const segments = planSteps(sampled(cycle, curves), tolerance);
  let worst = 0;
  // Up to the last instant before the loop restarts.
  for (let t = 0; t < cycle - 0.5; t += 0.25) {
    const shown = segments[segmentAt(segments, t)]!.show;
    for (const curve of curves) worst = Math.max(worst, Math.abs(curve(shown) - curve(t)));
  }
  return { worst, segments };
}

describe("planSteps", () => {
  it.each([
    ["the idle bob, 6 px over 2.8 s", 2800, [bob(6, 2800)]],
    ["a big hop, 22 px over 0.7 s", 700, [bob(22, 700)]],
    [
      "a bob and a shadow breathing against it",
      2800,
      [bob(6, 2800), (t: number) => -bob(7, 2800)(t)],
    ],
    ["twice the pixels at a scale of two", 3200, [bob(12, 3200), bob(4.5, 3200)]],
    ["hearts rising 44 px and starting over", 2200, [rise(44, 2200)]],
  ])("keeps %s within the tolerance at every instant", (_, cycle, curves) => {
    const { worst, segments } = worstError(cycle, curves, 0.4);
    // Within the tolerance, up to what interpolating between samples can miss.
    expect(worst).toBeLessThanOrEqual(0.45);
    // And with far fewer changes than frames: about one per 0.8 px of the largest travel.
    const travel =
      (2 *
        Math.max(
          ...curves.map(
            (c) => Math.abs(c(cycle / 2) - c(0)) + Math.abs(c(cycle - 1) - c(cycle / 2)),
          ),
        )) /
      2;
    expect(segments.length).toBeLessThanOrEqual(Math.ceil(travel / 0.8) + 3);
  });

  it("gives a loop that never moves as far as the tolerance a single picture", () => {
    const segments = planSteps(sampled(2800, [bob(0.3, 2800)]), 0.4);
    expect(segments).toEqual([{ end: 2800, show: expect.any(Number) }]);
  });

  it("covers the whole cycle with segments in order", () => {
    const segments = planSteps(sampled(2800, [bob(6, 2800)]), 0.4);
    expect(segments.at(-1)!.end).toBe(2800);
    segments.forEach((segment, i) => {
      const begins = i === 0 ? 0 : segments[i - 1]!.end;
      expect(segment.end).toBeGreaterThan(begins);
      expect(segment.show).toBeGreaterThanOrEqual(begins);
      expect(segment.show).toBeLessThan(segment.end);
    });
  });
});

describe("segmentAt", () => {
  it("finds the segment holding each moment, ends being exclusive", () => {
    const segments = [
      { end: 100, show: 50 },
      { end: 250, show: 120 },
      { end: 400, show: 300 },
    ];
    expect([0, 99.9, 100, 249, 250, 399.9].map((t) => segmentAt(segments, t))).toEqual([
      0, 0, 1, 1, 2, 2,
    ]);
  });
});

import { describe, expect, it } from "vitest";
import {
  FIRST_SAMPLE_COUNT,
  INTERPOLATION_TOLERANCE,
  interpolationError,
  planSteps,
  StepPlanner,
  type LoopSamples,
  type StepSegment,
} from "./step-plan";

/** The segment that holds moment `t` of the cycle, by its index. */
function segmentAt(segments: readonly StepSegment[], t: number): number {
  let low = 0;
  let high = segments.length - 1;
  while (low < high) {
    const middle = (low + high) >> 1;
    if (segments[middle]!.end > t) high = middle;
    else low = middle + 1;
  }
  return low;
}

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

/** Loops as the figure draws them, with a name, their cycle in ms and the quantities they move. */
const LOOPS: [string, number, ((t: number) => number)[]][] = [
  ["the idle bob, 6 px over 2.8 s", 2800, [bob(6, 2800)]],
  ["a big hop, 22 px over 0.7 s", 700, [bob(22, 700)]],
  ["a bob and a shadow breathing against it", 2800, [bob(6, 2800), (t) => -bob(7, 2800)(t)]],
  ["twice the pixels at a scale of two", 3200, [bob(12, 3200), bob(4.5, 3200)]],
  ["hearts rising 44 px and starting over", 2200, [rise(44, 2200)]],
  [
    // The parts inside a moving element mostly move with it, and some edges never move.
    "a bob with a part riding on it, a still edge and a part moving a little further",
    2800,
    [bob(6, 2800), (t) => 40 + bob(6, 2800)(t), () => 12, (t) => 40 + bob(6.6, 2800)(t)],
  ],
];

describe("planSteps", () => {
  it.each(LOOPS)("keeps %s within the tolerance at every instant", (_, cycle, curves) => {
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

describe("StepPlanner", () => {
  // Starts that fall between the moments the planner looks at, all over the cycle.
  const startsIn = (cycle: number) =>
    Array.from({ length: Math.floor(cycle / 21.7) }, (_, i) => i * 21.7 + 0.31);

  it.each(LOOPS)(
    "keeps %s within the tolerance from any start until the stretch ends",
    (_, cycle, curves) => {
      const planner = new StepPlanner(sampled(cycle, curves), 0.4);
      for (const start of startsIn(cycle)) {
        const { show, end } = planner.stretchFrom(start);
        expect(show).toBeGreaterThanOrEqual(start);
        expect(end).toBeGreaterThan(show);
        expect(end).toBeLessThanOrEqual(cycle);
        const shown = curves.map((curve) => curve(show));
        let worst = 0;
        // Up to the last instant before the loop restarts.
        for (let t = start; t < Math.min(end, cycle - 0.5); t += 0.25)
          curves.forEach((curve, i) => (worst = Math.max(worst, Math.abs(shown[i]! - curve(t)))));
        expect(worst, `from ${start} ms`).toBeLessThanOrEqual(0.45);
      }
    },
  );

  it.each([
    ["rising and falling", 2800, [bob(6, 2800)], 1400],
    [
      "rising and falling against each other",
      2800,
      [bob(6, 2800), (t: number) => -bob(7, 2800)(t)],
      1400,
    ],
    ["rising all the way", 2200, [rise(44, 2200)], 2200],
  ] as const)(
    "lasts from any start at least as long as the planned stretch that holds it, %s",
    (_, cycle, curves, turn) => {
      const planner = new StepPlanner(sampled(cycle, [...curves]), 0.4);
      const segments = planner.plan();
      let compared = 0;
      for (const start of startsIn(cycle)) {
        const index = segmentAt(segments, start);
        const begins = index === 0 ? 0 : segments[index - 1]!.end;
        const { end } = segments[index]!;
        // Only where every quantity keeps one direction over the planned stretch.
        if (begins < turn && end > turn) continue;
        expect(planner.stretchFrom(start).end, `from ${start} ms`).toBeGreaterThanOrEqual(end);
        compared++;
      }
      expect(compared).toBeGreaterThan(startsIn(cycle).length / 2);
    },
  );

  it("plans from the cycle's start what it finds from there, stretch after stretch", () => {
    const planner = new StepPlanner(sampled(2800, [bob(6, 2800)]), 0.4);
    let start = 0;
    for (const segment of planner.plan()) {
      expect(planner.stretchFrom(start)).toEqual(segment);
      start = segment.end;
    }
    expect(start).toBe(2800);
  });

  it("plans parts that move together with another, or hardly at all, as that one alone", () => {
    const alone = planSteps(sampled(2800, [bob(6, 2800)]), 0.4);
    const withParts = planSteps(
      sampled(2800, [
        bob(6, 2800),
        (t) => 40 + bob(6, 2800)(t),
        (t) => -12 + bob(6, 2800)(t),
        () => 12,
        (t) => 30 + bob(0.3, 2800)(t),
      ]),
      0.4,
    );
    expect(withParts).toEqual(alone);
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

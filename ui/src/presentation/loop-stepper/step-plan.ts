// The arithmetic of a stepped loop: from samples of what a looping animation draws over one
// cycle, the few moments at which the picture has to change so that it never strays from the
// smooth animation by more than a given distance, and which moment of the animation to show in
// between.

/**
 * What one loop draws at evenly spaced moments of its cycle: `values[k]` holds, for the k-th
 * sample, one number per moving quantity, in device pixels (the edges of every moving part) or in
 * the same units for anything else (opacity scaled so that its allowed error reads as pixels).
 * Sample k is at `k * cycle / (values.length - 1)`: the first at the start of the cycle and the
 * last just before it restarts, since a loop may jump back to its start rather than return.
 */
export interface LoopSamples {
  cycle: number;
  values: readonly Float64Array[];
}

/** One stretch of the cycle, from the previous segment's end, that shows one moment. */
export interface StepSegment {
  /** Where the stretch ends, in ms from the start of the cycle (exclusive). */
  end: number;
  /** The moment of the cycle shown throughout the stretch, in ms. */
  show: number;
}

/** How far the picture may move between two moments the plan looks at, in device pixels. */
const GRID_TRAVEL = 0.02;

/** How many samples a cycle gets at first: each costs a layout of the figure. */
export const FIRST_SAMPLE_COUNT = 49;

/**
 * How far straight lines between the samples may miss the loop, in device pixels. Fast loops
 * are sampled more densely until they are within it.
 */
export const INTERPOLATION_TOLERANCE = 0.05;

/**
 * Estimates how far straight lines between the samples miss the loop: each inner sample against
 * the line between its neighbours, which misses about four times as far as the lines between
 * neighbouring samples do.
 */
export function interpolationError(values: readonly Float64Array[]): number {
  let worst = 0;
  for (let k = 1; k + 1 < values.length; k++) {
    const [before, at, after] = [values[k - 1]!, values[k]!, values[k + 1]!];
    for (let i = 0; i < at.length; i++)
      worst = Math.max(worst, Math.abs((before[i]! + after[i]!) / 2 - at[i]!) / 4);
  }
  return worst;
}

/** The sampled quantities at time `t` of the cycle, interpolated between the samples. */
function valuesAt(samples: LoopSamples, t: number, into: Float64Array): Float64Array {
  const last = samples.values.length - 1;
  const position = Math.min(Math.max((t / samples.cycle) * last, 0), last);
  const below = Math.min(Math.floor(position), Math.max(last - 1, 0));
  const weight = position - below;
  const a = samples.values[below]!;
  const b = samples.values[Math.min(below + 1, last)]!;
  for (let i = 0; i < into.length; i++) into[i] = a[i]! + (b[i]! - a[i]!) * weight;
  return into;
}

/**
 * Cuts the cycle into stretches that each show one moment of it, such that at every instant of a
 * stretch each quantity differs from the smooth animation's by at most `tolerance`. Each stretch
 * is made as long as it can be: its moment is the latest one that is still within the tolerance of
 * everything from the stretch's start, and it lasts until the animation moves beyond the
 * tolerance from that moment. A loop that never moves that far gets one stretch.
 */
export function planSteps(samples: LoopSamples, tolerance: number): StepSegment[] {
  const gaps = samples.values.length - 1;
  const width = samples.values[0]?.length ?? 0;
  // The plan looks at moments close enough that the fastest part moves only a sliver between two.
  let fastest = 0;
  for (let k = 0; k < gaps; k++) {
    const [a, b] = [samples.values[k]!, samples.values[k + 1]!];
    for (let i = 0; i < width; i++) fastest = Math.max(fastest, Math.abs(b[i]! - a[i]!));
  }
  const steps = Math.min(20_000, Math.max(1, Math.ceil((fastest * gaps) / GRID_TRAVEL)));
  const grid = samples.cycle / steps;
  const row = (k: number, into: Float64Array) => valuesAt(samples, k * grid, into);
  const within = (a: Float64Array, low: Float64Array, high: Float64Array) => {
    for (let i = 0; i < width; i++)
      if (a[i]! - low[i]! > tolerance || high[i]! - a[i]! > tolerance) return false;
    return true;
  };
  const next = new Float64Array(width);
  const shown = new Float64Array(width);
  const segments: StepSegment[] = [];
  let start = 0;
  while (start < steps) {
    // The running range of every quantity since the stretch began, to find the latest moment
    // that is within the tolerance of all of it.
    const low = row(start, new Float64Array(width));
    const high = Float64Array.from(low);
    shown.set(low);
    let show = start;
    for (let k = start + 1; k < steps; k++) {
      row(k, next);
      for (let i = 0; i < width; i++) {
        low[i] = Math.min(low[i]!, next[i]!);
        high[i] = Math.max(high[i]!, next[i]!);
      }
      if (!within(next, low, high)) break;
      show = k;
      shown.set(next);
    }
    // The moments from the start up to the shown one are within the tolerance by the running
    // range; those after it until the end by this loop.
    let end = show + 1;
    while (end <= steps && within(shown, row(end, next), next)) end++;
    segments.push({ end: Math.min(end, steps) * grid, show: show * grid });
    start = Math.min(end, steps);
  }
  return segments;
}

/** The segment that holds moment `t` of the cycle, by its index. */
export function segmentAt(segments: readonly StepSegment[], t: number): number {
  let low = 0;
  let high = segments.length - 1;
  while (low < high) {
    const middle = (low + high) >> 1;
    if (segments[middle]!.end > t) high = middle;
    else low = middle + 1;
  }
  return low;
}

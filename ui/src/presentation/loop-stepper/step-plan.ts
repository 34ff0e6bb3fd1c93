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
export function valuesAt(samples: LoopSamples, t: number, into: Float64Array): Float64Array {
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
 * How closely two quantities must keep the same distance to count as one, in device pixels: the
 * parts inside a moving element mostly move with it, and one of them stands for all.
 */
const SAME_MOTION = 0.01;

/**
 * The quantities that can break the tolerance, each once: one that never strays as far as the
 * tolerance from anywhere it goes cannot, and one that keeps its distance to another is judged
 * by that one. Planning looks only at these, which is what lets it run at every change.
 */
function distinctMotions(values: readonly Float64Array[], tolerance: number): number[] {
  const width = values[0]?.length ?? 0;
  const columns = Array.from({ length: width }, (_, i) =>
    Float64Array.from(values, (row) => row[i]!),
  );
  const kept: Float64Array[] = [];
  const keptIndices: number[] = [];
  // How far `a` minus `b` (or `a` alone) varies over the cycle.
  const spread = (a: Float64Array, b: Float64Array | null) => {
    let low = Infinity;
    let high = -Infinity;
    for (let k = 0; k < a.length; k++) {
      const value = a[k]! - (b ? b[k]! : 0);
      if (value < low) low = value;
      if (value > high) high = value;
    }
    return high - low;
  };
  columns.forEach((column, i) => {
    if (spread(column, null) <= tolerance) return;
    if (kept.some((other) => spread(column, other) <= SAME_MOTION)) return;
    kept.push(column);
    keptIndices.push(i);
  });
  return keptIndices;
}

/**
 * Plans the stretches of one loop: each shows one moment of the cycle, such that at every instant
 * of the stretch each quantity differs from the smooth animation's by at most `tolerance`. Each
 * stretch is made as long as it can be: its moment is the latest one that is still within the
 * tolerance of everything from the stretch's start, and it lasts until the animation moves beyond
 * the tolerance from that moment, or the cycle ends. A loop that never moves that far gets one
 * stretch for the whole cycle.
 */
export class StepPlanner {
  readonly cycle: number;
  /** The moments the planner looks at are `grid` apart; `steps` of them make the cycle. */
  private readonly steps: number;
  private readonly grid: number;
  private readonly samples: LoopSamples;
  private readonly width: number;
  // Scratch rows, so that planning at every change allocates nothing.
  private readonly low: Float64Array;
  private readonly high: Float64Array;
  private readonly next: Float64Array;
  private readonly shown: Float64Array;

  constructor(
    samples: LoopSamples,
    private readonly tolerance: number,
  ) {
    const kept = distinctMotions(samples.values, tolerance);
    const values = samples.values.map((row) => Float64Array.from(kept, (i) => row[i]!));
    this.samples = { cycle: samples.cycle, values };
    this.cycle = samples.cycle;
    this.width = kept.length;
    const gaps = values.length - 1;
    // The planner looks at moments close enough that the fastest part moves only a sliver
    // between two.
    let fastest = 0;
    for (let k = 0; k < gaps; k++) {
      const [a, b] = [values[k]!, values[k + 1]!];
      for (let i = 0; i < this.width; i++) fastest = Math.max(fastest, Math.abs(b[i]! - a[i]!));
    }
    this.steps = Math.min(20_000, Math.max(1, Math.ceil((fastest * gaps) / GRID_TRAVEL)));
    this.grid = samples.cycle / this.steps;
    [this.low, this.high, this.next, this.shown] = Array.from(
      { length: 4 },
      () => new Float64Array(this.width),
    );
  }

  /** The stretches that cover the cycle from its start, each beginning where the last ends. */
  plan(): StepSegment[] {
    const segments: StepSegment[] = [];
    let start = 0;
    while (start < this.steps) {
      const segment = this.stretch(start * this.grid, start);
      segments.push(segment);
      start = Math.round(segment.end / this.grid);
    }
    return segments;
  }

  /** The longest stretch that begins at moment `t` of the cycle, in ms. */
  stretchFrom(t: number): StepSegment {
    const at = Math.min(Math.max(t, 0), this.cycle);
    return this.stretch(at, Math.min(Math.floor(at / this.grid), this.steps));
  }

  /** The stretch from moment `t`, which lies at or after the grid's moment `before`. */
  private stretch(t: number, before: number): StepSegment {
    const { low, high, next, shown, grid, steps } = this;
    // The running range of every quantity since the stretch began, to find the latest moment
    // that is within the tolerance of all of it.
    valuesAt(this.samples, t, low);
    high.set(low);
    shown.set(low);
    let show = before;
    let showsStart = true;
    for (let k = before + 1; k < steps; k++) {
      this.row(k, next);
      for (let i = 0; i < this.width; i++) {
        low[i] = Math.min(low[i]!, next[i]!);
        high[i] = Math.max(high[i]!, next[i]!);
      }
      if (!this.within(next, low, high)) break;
      show = k;
      showsStart = false;
      shown.set(next);
    }
    // The moments from the start up to the shown one are within the tolerance by the running
    // range; those after it until the end by this loop.
    let end = show + 1;
    while (end <= steps && this.within(shown, this.row(end, next), next)) end++;
    return { end: Math.min(end, steps) * grid, show: showsStart ? t : show * grid };
  }

  private row(k: number, into: Float64Array): Float64Array {
    return valuesAt(this.samples, k * this.grid, into);
  }

  private within(a: Float64Array, low: Float64Array, high: Float64Array): boolean {
    for (let i = 0; i < this.width; i++)
      if (a[i]! - low[i]! > this.tolerance || high[i]! - a[i]! > this.tolerance) return false;
    return true;
  }
}

/** The stretches of a whole cycle; see `StepPlanner`. */
export function planSteps(samples: LoopSamples, tolerance: number): StepSegment[] {
  return new StepPlanner(samples, tolerance).plan();
}

// Samples of a loop taken once and reused. A plan reads each loop at 49 moments or more, each a
// layout of the figure (in WebKitGTK, 18 to 34 ms of the page's thread for the idle figure's
// loop), and the figure is planned again whenever it comes to rest: after every carry, tap,
// reaction or mood. Mostly those readings repeat what was read before, or the same loop seen a
// little differently (the face shifted by a new lean moves its parts along other paths as the
// figure sways). So the stepper keeps what it read and, next time, reads only a few moments afresh
// and carries the difference between them.

/** The kept samples are read afresh at this many evenly spaced gaps' ends. */
export const FRESH_GAPS = 8;

/** What the kept samples may take of the page's memory: a fast loop's samples take 450 kB. */
const KEPT_BYTES = 1 << 20;

const bytesOf = (samples: readonly Float64Array[]) =>
  samples.reduce((sum, row) => sum + row.byteLength, 0);

/** Samples of earlier plans by what they show, the most recently used last, within `budget`. */
export class KeptSamples {
  private readonly kept = new Map<string, readonly Float64Array[]>();
  private bytes = 0;

  constructor(private readonly budget = KEPT_BYTES) {}

  take(key: string): readonly Float64Array[] | undefined {
    const samples = this.kept.get(key);
    if (samples) {
      this.kept.delete(key);
      this.kept.set(key, samples);
    }
    return samples;
  }

  keep(key: string, samples: readonly Float64Array[]): void {
    this.drop(key);
    this.kept.set(key, samples);
    this.bytes += bytesOf(samples);
    while (this.bytes > this.budget) this.drop(this.kept.keys().next().value!);
  }

  private drop(key: string): void {
    const samples = this.kept.get(key);
    if (!samples) return;
    this.kept.delete(key);
    this.bytes -= bytesOf(samples);
  }
}

/**
 * The kept samples as the figure draws them now, or null if they no longer fit. `read(k)` reads
 * the picture at the moment of sample k. Samples are read at both ends and at `FRESH_GAPS - 1`
 * evenly spaced ones between, and what moved since is carried along a smooth curve through them
 * (a new lean moves the face's parts along the sway by an amount that itself sways). The result is
 * checked in the middle of every other gap and of the last; where a check misses by more than
 * `tolerance`, the loops move otherwise than they did and must be sampled afresh.
 */
export function refreshSamples(
  kept: readonly Float64Array[],
  read: (k: number) => Float64Array,
  tolerance: number,
): Float64Array[] | null {
  const gaps = kept.length - 1;
  if (gaps < FRESH_GAPS * 2 || gaps % FRESH_GAPS !== 0) return null;
  const stride = gaps / FRESH_GAPS;
  const width = kept[0]!.length;
  const moved: Float64Array[] = [];
  for (let j = 0; j <= FRESH_GAPS; j++) {
    const fresh = read(j * stride);
    if (fresh.length !== width) return null;
    const before = kept[j * stride]!;
    moved.push(fresh.map((value, i) => value - before[i]!));
  }
  const samples = kept.map((row, k) => {
    const j = Math.min(Math.floor(k / stride), FRESH_GAPS - 1);
    return between(moved, j, (k - j * stride) / stride, row);
  });
  const checked = new Set([FRESH_GAPS - 1]);
  for (let j = 0; j < FRESH_GAPS; j += 2) checked.add(j);
  for (const j of checked) {
    const k = j * stride + Math.floor(stride / 2);
    const fresh = read(k);
    if (fresh.some((value, i) => Math.abs(value - samples[k]![i]!) > tolerance)) return null;
  }
  return samples;
}

/**
 * `row` plus what moved, at `weight` of the way through gap `j`: a Catmull-Rom curve through the
 * readings, continued beyond the first and the last along the parabola through the nearest three.
 */
function between(
  moved: readonly Float64Array[],
  j: number,
  weight: number,
  row: Float64Array,
): Float64Array {
  const last = moved.length - 1;
  const [p1, p2] = [moved[j]!, moved[j + 1]!];
  const w = weight;
  return row.map((value, i) => {
    const b = p1[i]!;
    const c = p2[i]!;
    const a = j > 0 ? moved[j - 1]![i]! : 3 * b - 3 * c + moved[j + 2]![i]!;
    const d = j + 2 <= last ? moved[j + 2]![i]! : 3 * c - 3 * b + moved[j - 1]![i]!;
    const curve =
      b +
      0.5 * w * (c - a) +
      w * w * (a - 2.5 * b + 2 * c - 0.5 * d) +
      w * w * w * (-0.5 * a + 1.5 * b - 1.5 * c + 0.5 * d);
    return value + curve;
  });
}

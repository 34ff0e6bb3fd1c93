import { describe, expect, it } from "vitest";
import { FRESH_GAPS, KeptSamples, refreshSamples } from "./kept-samples";

const COUNT = 49;
const TOLERANCE = 0.05;

/**
 * A part of a swaying, bobbing figure: its corner `offset` px right of the turning point, rocked
 * by `sway` degrees each way and lifted by `bob` px at half cycle, eased both ways; its x and y.
 */
function swaying({ offset = 30, sway = 6, bob = 14 }) {
  return (k: number) => {
    const phase = (1 - Math.cos((2 * Math.PI * k) / (COUNT - 1))) / 2;
    const angle = ((2 * phase - 1) * sway * Math.PI) / 180;
    return Float64Array.of(offset * Math.cos(angle), offset * Math.sin(angle) - bob * phase);
  };
}

const sampled = (draw: (k: number) => Float64Array) =>
  Array.from({ length: COUNT }, (_, k) => draw(k));

/** Refreshes `kept` against what `now` draws, counting the readings. */
function refresh(kept: Float64Array[], now: (k: number) => Float64Array) {
  let reads = 0;
  const samples = refreshSamples(
    kept,
    (k) => {
      reads++;
      return now(k);
    },
    TOLERANCE,
  );
  return { samples, reads };
}

const worstMiss = (samples: Float64Array[], truth: (k: number) => Float64Array) =>
  Math.max(...samples.flatMap((row, k) => [...row].map((v, i) => Math.abs(v - truth(k)[i]!))));

describe("refreshSamples", () => {
  it.each([
    ["nothing changed", swaying({})],
    ["the part moved as a whole", (k: number) => swaying({})(k).map((v, i) => v + [4, -3][i]!)],
    // A face shifted by a new lean sways along another path: what moved sways too.
    ["the part sits 6 px further out", swaying({ offset: 36 })],
    ["the part sits 12 px further in", swaying({ offset: 18 })],
  ])("fits the kept samples to the loop seen now when %s", (_, now) => {
    const { samples, reads } = refresh(sampled(swaying({})), now);
    expect(samples).not.toBeNull();
    expect(worstMiss(samples!, now)).toBeLessThanOrEqual(TOLERANCE);
    // Both ends and every gap's end, then the middle of every other gap and of the last.
    expect(reads).toBe(FRESH_GAPS + 1 + FRESH_GAPS / 2 + 1);
  });

  it.each([
    ["the bob is smaller", swaying({ bob: 4 })],
    [
      "the part jumps inside a gap",
      (k: number) => swaying({})(k).map((v) => (k === (COUNT - 1) / FRESH_GAPS / 2 ? v + 1 : v)),
    ],
    ["the part has gone", (k: number) => swaying({})(k).subarray(1)],
  ])("refuses the kept samples when %s", (_, now) => {
    expect(refresh(sampled(swaying({})), now).samples).toBeNull();
  });

  it("fits whatever it does not refuse", () => {
    const kept = sampled(swaying({}));
    let fitted = 0;
    for (const bob of [0, 4, 10, 14, 15, 20])
      for (const sway of [0, 3, 6, 7, 10])
        for (const offset of [10, 30, 45]) {
          const now = swaying({ bob, sway, offset });
          const { samples } = refresh(kept, now);
          if (!samples) continue;
          fitted++;
          expect(
            worstMiss(samples, now),
            JSON.stringify({ bob, sway, offset }),
          ).toBeLessThanOrEqual(TOLERANCE);
        }
    expect(fitted).toBeGreaterThan(0);
  });

  it("refuses samples too few to read at every gap's end", () => {
    const kept = Array.from({ length: FRESH_GAPS * 2 - 1 }, () => Float64Array.of(0));
    expect(refresh(kept, () => Float64Array.of(0)).samples).toBeNull();
  });
});

describe("KeptSamples", () => {
  const row = () => new Float64Array(4); // 32 bytes
  it("drops the samples used least recently once over its budget", () => {
    const kept = new KeptSamples(64);
    const [a, b, c] = [[row()], [row()], [row()]];
    kept.keep("a", a);
    kept.keep("b", b);
    expect(kept.take("a")).toBe(a);
    kept.keep("c", c);
    expect([kept.take("a"), kept.take("b"), kept.take("c")]).toEqual([a, undefined, c]);
  });

  it("counts samples kept again under the same key once, and keeps none larger than its budget", () => {
    const kept = new KeptSamples(64);
    const a = [row()];
    kept.keep("a", [row()]);
    kept.keep("a", a);
    kept.keep("b", [row()]);
    expect(kept.take("a")).toBe(a);
    kept.keep("large", [row(), row(), row()]);
    expect([kept.take("a"), kept.take("large")]).toEqual([undefined, undefined]);
  });
});

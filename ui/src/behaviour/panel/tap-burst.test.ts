import { describe, expect, it } from "vitest";
import { TestRuntime } from "../../shared/test-runtime";
import { TapBurst } from "./tap-burst";

/** Taps at the given gaps (the first after `gaps[0]` ms) and tells which ones may toggle. */
function toggles(gaps: number[]): boolean[] {
  const runtime = new TestRuntime();
  const burst = new TapBurst(runtime);
  return gaps.map((gap) => {
    runtime.advance(gap);
    return burst.tap();
  });
}

describe("tap burst", () => {
  it.each([
    { name: "three taps within 550 ms", gaps: [0, 200, 200], result: [true, true, false] },
    {
      name: "the third tap exactly 550 ms after the first",
      gaps: [0, 275, 275],
      result: [true, true, false],
    },
    { name: "three taps 300 ms apart", gaps: [0, 300, 300], result: [true, true, true] },
    {
      name: "taps every 900 ms after a burst",
      gaps: [0, 100, 100, 900, 900, 900],
      result: [true, true, false, false, false, false],
    },
    {
      name: "a tap after 1,000 ms of quiet",
      gaps: [0, 100, 100, 1000],
      result: [true, true, false, true],
    },
    {
      name: "a new run after the quiet",
      gaps: [0, 100, 100, 1000, 100, 100],
      result: [true, true, false, true, true, false],
    },
  ])("$name", ({ gaps, result }) => {
    expect(toggles(gaps)).toEqual(result);
  });

  it("owns one timer and lets it go on cancel", () => {
    const runtime = new TestRuntime();
    const burst = new TapBurst(runtime);
    burst.tap();
    burst.tap();
    burst.tap();
    expect(runtime.pendingTimers).toBe(1);
    burst.cancel();
    expect(runtime.pendingTimers).toBe(0);
    expect(burst.tap()).toBe(true);
  });
});

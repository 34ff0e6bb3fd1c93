import { describe, expect, it } from "vitest";
import type { PetState } from "../../behaviour/pet-state";
import { createHostApi } from "../../host/host-api";
import type { Point } from "../../host/host-types";
import { createSimulatedHost } from "../../host/simulated-host";
import { TestRuntime } from "../../shared/test-runtime";
import { DizzinessDetector } from "./dizziness-detector";

/** Lets every request the simulated host can answer now be answered, and the detector go on. */
function answered(): Promise<void> {
  return new Promise((resolve) => setImmediate(resolve));
}

const CENTRE = { x: 800, y: 400 };

/** One turn per second on a circle of radius 50 around the centre. */
const circling = (t: number): Point => ({
  x: CENTRE.x + 50 * Math.cos((2 * Math.PI * t) / 1_000),
  y: CENTRE.y + 50 * Math.sin((2 * Math.PI * t) / 1_000),
});

function setUp(state: PetState = "IDLE") {
  const runtime = new TestRuntime();
  const sim = createSimulatedHost({ windowPosition: CENTRE });
  const carrying = { current: false };
  const busy = { current: false };
  const flushRelease: { current: (() => void) | null } = { current: null };
  let dizzyCalls = 0;
  const detector = new DizzinessDetector({
    runtime,
    host: createHostApi(sim),
    initialState: state,
    carrying: () => carrying.current,
    onDizzy: () => dizzyCalls++,
    busyRef: () => busy,
    flushReleaseRef: () => flushRelease,
  });
  /** Carries the pet along `path` (a window position for each time) for `ms` milliseconds. */
  const swing = async (ms: number, path: (t: number) => Point) => {
    carrying.current = true;
    for (let t = 0; t < ms; t += 50) {
      const at = path(runtime.now() + 50);
      sim.moveWindow({ x: Math.round(at.x), y: Math.round(at.y) });
      runtime.advance(50);
      await answered();
    }
  };
  /** Lets the pet go, through the root's release handler as a carry's end does. */
  const letGo = () => {
    carrying.current = false;
    flushRelease.current?.();
  };
  const phase = () => detector.view.phase;
  return {
    runtime,
    sim,
    detector,
    carrying,
    busy,
    flushRelease,
    swing,
    letGo,
    phase,
    dizzyCalls: () => dizzyCalls,
  };
}

describe("earning a spell", () => {
  it("earns a spell for about three seconds of circling and plays it when let go", async () => {
    const { detector, swing, letGo, phase, busy, runtime, dizzyCalls } = setUp();
    detector.mount();
    await swing(3_000, circling);
    expect(dizzyCalls()).toBe(0);
    await swing(500, circling);
    expect(dizzyCalls()).toBe(1);
    expect(busy.current).toBe(true);
    expect(phase()).toBe("none");

    letGo();
    expect(phase()).toBe("dizzy");
    expect(dizzyCalls()).toBe(2);
    runtime.advance(1_999);
    expect(phase()).toBe("dizzy");
    runtime.advance(1);
    expect(phase()).toBe("shake");
    expect(busy.current).toBe(true);
    runtime.advance(649);
    expect(phase()).toBe("shake");
    runtime.advance(1);
    expect(phase()).toBe("none");
    expect(busy.current).toBe(false);
  });

  it("plays an earned spell at the next poll when no release handler runs", async () => {
    const { detector, swing, carrying, phase, runtime } = setUp();
    detector.mount();
    await swing(3_500, circling);
    carrying.current = false;
    expect(phase()).toBe("none");
    runtime.advance(50);
    expect(phase()).toBe("dizzy");
  });

  it("earns nothing in the 2,000 ms after a spell, and again later", async () => {
    const { detector, swing, letGo, runtime, dizzyCalls } = setUp();
    detector.mount();
    await swing(3_500, circling);
    letGo();
    runtime.advance(2_650);
    expect(dizzyCalls()).toBe(2);
    // The cool-down eats the first 2,000 ms, and 3,000 ms of circling have to follow it.
    await swing(5_000, circling);
    expect(dizzyCalls()).toBe(2);
    await swing(1_000, circling);
    expect(dizzyCalls()).toBe(3);
  });

  it.each([
    { name: "shaken left and right twice a second", path: (t: number) => shake(t, 2) },
    { name: "shaken left and right five times a second", path: (t: number) => shake(t, 5) },
    { name: "shaken left and right eight times a second", path: (t: number) => shake(t, 8) },
    // Every poll finds the pet at the other end, so the heading flips by half a turn each time.
    { name: "shaken left and right ten times a second", path: (t: number) => shake(t, 10) },
    { name: "held still", path: () => CENTRE },
    { name: "circled once every four seconds", path: (t: number) => circling(t / 4) },
  ])("never earns a spell when $name", async ({ path }) => {
    const { detector, swing, busy, dizzyCalls } = setUp();
    detector.mount();
    await swing(8_000, path);
    expect(dizzyCalls()).toBe(0);
    expect(busy.current).toBe(false);
  });

  it("earns nothing while the window cannot be read", async () => {
    const { detector, sim, swing, dizzyCalls } = setUp();
    sim.fail("window.outer_position");
    detector.mount();
    await swing(5_000, circling);
    expect(dizzyCalls()).toBe(0);
  });
});

function shake(t: number, perSecond: number): Point {
  return { x: CENTRE.x + 60 * Math.cos((2 * Math.PI * perSecond * t) / 1_000), y: CENTRE.y };
}

describe("ending a spell", () => {
  it.each(["HAPPY", "SLEEPING"] as const)(
    "ends a playing spell at once when the state becomes %s",
    async (state) => {
      const { detector, swing, letGo, phase, busy, runtime } = setUp();
      detector.mount();
      await swing(3_500, circling);
      letGo();
      runtime.advance(500);
      detector.setState(state);
      expect(phase()).toBe("none");
      expect(busy.current).toBe(false);
      runtime.advance(5_000);
      expect(phase()).toBe("none");
    },
  );

  it("forgets an earned spell when the pet falls asleep, but not on other changes", async () => {
    const { detector, swing, letGo, phase, busy } = setUp();
    detector.mount();
    await swing(3_500, circling);
    detector.setState("CURIOUS");
    expect(busy.current).toBe(true);
    detector.setState("SLEEPING");
    expect(busy.current).toBe(false);
    detector.setState("IDLE");
    letGo();
    expect(phase()).toBe("none");
  });

  it("does not poll while asleep", () => {
    const { detector, runtime } = setUp("SLEEPING");
    detector.mount();
    expect(runtime.pendingTimers).toBe(0);
    detector.setState("IDLE");
    expect(runtime.pendingTimers).toBe(1);
  });

  it("installs its release handler while mounted and stops everything on unmount", async () => {
    const { detector, swing, letGo, phase, flushRelease, runtime } = setUp();
    detector.mount();
    expect(flushRelease.current).toBe(detector.release);
    await swing(3_500, circling);
    letGo();
    detector.unmount();
    expect(phase()).toBe("none");
    expect(flushRelease.current).toBeNull();
    expect(runtime.pendingTimers).toBe(0);
  });
});

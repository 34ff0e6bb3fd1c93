import { describe, expect, it } from "vitest";
import { facePointOf } from "../../behaviour/layout/layout";
import { createHostApi } from "../../host/host-api";
import type { Monitor, Point } from "../../host/host-types";
import { createSimulatedHost } from "../../host/simulated-host";
import type { Lean } from "../../presentation/figure/figure-inputs";
import { TestRuntime } from "../../shared/test-runtime";
import { LeanTracker, type LeanView } from "./lean-tracker";

/** Lets every request the simulated host can answer now be answered, and the tracker go on. */
function answered(): Promise<void> {
  return new Promise((resolve) => setImmediate(resolve));
}

function fullHd(factor: number): Monitor {
  return {
    name: "main",
    position: { x: 0, y: 0 },
    size: { width: 1920 * factor, height: 1080 * factor },
    scaleFactor: factor,
  };
}

/** Sets up a pet whose face point is at `face` (logical pixels of the monitor). */
function setUp(face: Point, factor = 1) {
  const runtime = new TestRuntime();
  const offset = facePointOf({ x: 0, y: 0 });
  const sim = createSimulatedHost({
    monitors: [fullHd(factor)],
    scaleFactor: factor,
    windowPosition: { x: (face.x - offset.x) * factor, y: (face.y - offset.y) * factor },
  });
  const capturing = { current: false };
  const physics = { current: false };
  const api = createHostApi(sim);
  // Counted here: the host client merges queries that overlap into one request.
  let windowQueries = 0;
  const host = {
    window: {
      ...api.window,
      outerPosition: () => {
        windowQueries++;
        return api.window.outerPosition();
      },
    },
  };
  const tracker = new LeanTracker({
    runtime,
    host,
    capturing: () => capturing.current,
    physicsActive: () => physics.current,
  });
  const views: LeanView[] = [];
  tracker.subscribe((view) => views.push(view));
  /** Puts the pointer at an offset from the face, in logical pixels. */
  const pointAt = (dx: number, dy: number) => {
    sim.cursor = { x: (face.x + dx) * factor, y: (face.y + dy) * factor };
  };
  /** Lets the polls so far have their answers, then runs those of the next `ms` milliseconds. */
  const run = async (ms: number) => {
    await answered();
    for (let t = 0; t < ms; t += 50) {
      runtime.advance(50);
      await answered();
    }
  };
  return {
    runtime,
    sim,
    tracker,
    views,
    capturing,
    physics,
    pointAt,
    run,
    windowQueries: () => windowQueries,
  };
}

/** Published values move in steps of at least 0.08, so they settle that close to the target. */
function expectSettledAt(lean: Lean, expected: Lean): void {
  expect(lean.nearCenter).toBe(expected.nearCenter);
  for (const field of ["shiftX", "shiftY", "roll", "tipDeg"] as const) {
    expect(Math.abs(lean[field] - expected[field]), field).toBeLessThan(0.08);
  }
}

const AT_CENTRE_POINTER_RIGHT: Lean = {
  shiftX: (12 * 200) / 537.6,
  shiftY: 0,
  tipDeg: (10 * 200) / 537.6,
  roll: (-5 * 200) / 537.6,
  nearCenter: true,
};

const NEAR_RIGHT_EDGE: Lean = {
  shiftX: -11.25,
  shiftY: 0,
  tipDeg: -9.375,
  roll: 4.6875,
  nearCenter: false,
};

describe("where the pet leans", () => {
  it.each([1, 2])(
    "leans toward a pointer 200 px right of a face at the centre (scale factor %s)",
    async (factor) => {
      const { tracker, pointAt, run } = setUp({ x: 960, y: 540 }, factor);
      pointAt(200, 0);
      tracker.mount();
      await run(3_000);
      expectSettledAt(tracker.view.lean, AT_CENTRE_POINTER_RIGHT);
    },
  );

  it.each([
    { name: "right of the face", dx: 200, dy: 0 },
    { name: "far above the face", dx: 0, dy: -900 },
    { name: "at the face", dx: 0, dy: 0 },
  ])("leans toward the centre 60 px from the right edge, pointer $name", async ({ dx, dy }) => {
    const { tracker, pointAt, run } = setUp({ x: 1860, y: 540 });
    pointAt(dx, dy);
    tracker.mount();
    await run(3_000);
    expectSettledAt(tracker.view.lean, NEAR_RIGHT_EDGE);
  });

  it("looks down when high on the screen, outside the zone but nearer the centre than a side", async () => {
    const { tracker, pointAt, run } = setUp({ x: 960, y: 100 });
    pointAt(-300, 0);
    tracker.mount();
    await run(3_000);
    expectSettledAt(tracker.view.lean, {
      shiftX: 0,
      shiftY: (10 * 440) / 540,
      roll: 0,
      tipDeg: 0,
      nearCenter: true,
    });
  });

  it("looks up when low on the screen, toward the screen's centre in the zone's outer part", async () => {
    // Halfway between the centre and the zone's edge (151.2 px below the centre), with the
    // pointer at the face: half of the screen-centre lean of 10 x 151.2 / 540 upward.
    const { tracker, pointAt, run } = setUp({ x: 960, y: 540 + 151.2 });
    pointAt(0, 0);
    tracker.mount();
    await run(3_000);
    expectSettledAt(tracker.view.lean, {
      shiftX: 0,
      shiftY: -1.4,
      roll: 0,
      tipDeg: 0,
      nearCenter: true,
    });
  });

  it("ignores the pointer during a carry or flight", async () => {
    const { tracker, physics, pointAt, sim, run } = setUp({ x: 960, y: 540 });
    pointAt(200, 0);
    physics.current = true;
    tracker.mount();
    await run(3_000);
    expect(tracker.view.lean).toEqual({
      shiftX: 0,
      shiftY: 0,
      roll: 0,
      tipDeg: 0,
      nearCenter: true,
    });
    expect(sim.calls.some((c) => c.cmd === "window.cursor_position")).toBe(false);
  });
});

describe("publishing", () => {
  it("publishes only changes of 0.08 or more", async () => {
    const { tracker, views, pointAt, run } = setUp({ x: 960, y: 540 });
    pointAt(200, 0);
    tracker.mount();
    await run(3_000);
    const steps = views.map((view, i) => {
      const before = i === 0 ? { shiftX: 0, shiftY: 0, roll: 0, tipDeg: 0 } : views[i - 1]!.lean;
      return Math.max(
        ...(["shiftX", "shiftY", "roll", "tipDeg"] as const).map((f) =>
          Math.abs(view.lean[f] - before[f]),
        ),
      );
    });
    expect(views.length).toBeGreaterThan(3);
    steps.forEach((step) => expect(step).toBeGreaterThanOrEqual(0.08));

    // A pointer move that shifts the target by 0.05 is never shown.
    const published = views.length;
    pointAt(200 + (0.05 * 537.6) / 12, 0);
    await run(3_000);
    expect(views.length).toBe(published);
  });
});

describe("polling", () => {
  it("asks nothing while the pointer is captured and drops a poll captured meanwhile", async () => {
    // Outside the centre zone, so that the poll has no pointer query after the first answers.
    const { tracker, capturing, sim, views, run, windowQueries } = setUp({ x: 1860, y: 540 });
    const release = sim.pause("window.outer_position");
    tracker.mount();
    capturing.current = true;
    release();
    await run(1_000);
    expect(windowQueries()).toBe(1);
    expect(views).toEqual([]);
    capturing.current = false;
    await run(1_000);
    expect(views.length).toBeGreaterThan(0);
  });

  it("runs one poll at a time", async () => {
    const { tracker, sim, run, windowQueries } = setUp({ x: 960, y: 540 });
    const release = sim.pause("window.outer_position");
    tracker.mount();
    await run(500);
    expect(windowQueries()).toBe(1);
    release();
    await run(50);
    expect(windowQueries()).toBe(2);
  });

  it("falls back to the primary monitor when the current one cannot be read", async () => {
    const { tracker, sim, run } = setUp({ x: 1860, y: 540 });
    sim.fail("window.current_monitor");
    tracker.mount();
    await run(3_000);
    expectSettledAt(tracker.view.lean, NEAR_RIGHT_EDGE);
  });

  it.each([
    { name: "the window position fails", spoil: (sim: Sim) => sim.fail("window.outer_position") },
    { name: "there is no monitor", spoil: (sim: Sim) => (sim.monitors = []) },
    {
      name: "the monitor has no size",
      spoil: (sim: Sim) => (sim.monitors = [{ ...fullHd(1), size: { width: 0, height: 1080 } }]),
    },
    {
      name: "the monitor's scale factor is 0",
      spoil: (sim: Sim) => (sim.monitors = [{ ...fullHd(1), scaleFactor: 0 }]),
    },
    { name: "the cursor fails", spoil: (sim: Sim) => sim.fail("window.cursor_position") },
  ])("changes nothing when $name", async ({ spoil }) => {
    const { tracker, sim, views, pointAt, run } = setUp({ x: 960, y: 540 });
    pointAt(200, 0);
    spoil(sim);
    tracker.mount();
    await run(1_000);
    expect(views).toEqual([]);
  });

  it("stops on unmount and drops the answers of a poll still waiting", async () => {
    const { tracker, sim, runtime, views, pointAt, run } = setUp({ x: 960, y: 540 });
    pointAt(200, 0);
    const release = sim.pause("window.outer_position");
    tracker.mount();
    tracker.unmount();
    expect(runtime.pendingTimers).toBe(0);
    release();
    await run(500);
    expect(views).toEqual([]);
  });
});

type Sim = ReturnType<typeof createSimulatedHost>;

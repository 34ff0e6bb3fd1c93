// @vitest-environment happy-dom
import { afterEach, describe, expect, it } from "vitest";
import { applySize, facePointOf, resetLayoutModelForTests } from "../../behaviour/layout/layout";
import type { PetState } from "../../behaviour/pet-state";
import { STEADY_ANSWER_MS, createHostApi } from "../../host/host-api";
import { createSimulatedHost } from "../../host/simulated-host";
import { TestRuntime } from "../../shared/test-runtime";
import { GazeTracker, gazeTarget, type GazeView } from "./gaze-tracker";

afterEach(() => {
  resetLayoutModelForTests();
});

/** Lets every request the simulated host can answer now be answered, and the tracker go on. */
function answered(): Promise<void> {
  return new Promise((resolve) => setImmediate(resolve));
}

function setUp(state: PetState = "IDLE") {
  const runtime = new TestRuntime();
  const sim = createSimulatedHost({ windowPosition: { x: 400, y: 300 } });
  const physics = { current: false };
  const api = createHostApi(sim, () => runtime.now());
  // Counted here: the host client merges queries that overlap into one request.
  let cursorQueries = 0;
  const host = {
    window: {
      ...api.window,
      cursorPosition: () => {
        cursorQueries++;
        return api.window.cursorPosition();
      },
    },
  };
  const tracker = new GazeTracker({
    runtime,
    host,
    physicsActive: () => physics.current,
    initialState: state,
  });
  const views: GazeView[] = [];
  tracker.subscribe((view) => views.push(view));
  const face = () => facePointOf(sim.window.position);
  /** Puts the pointer at an offset from the face (the window's scale factor is 1). */
  const pointAt = (dx: number, dy: number) => {
    sim.cursor = { x: face().x + dx, y: face().y + dy };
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
    physics,
    tracker,
    views,
    pointAt,
    cursorQueries: () => cursorQueries,
    run,
  };
}

describe("near, with hysteresis", () => {
  it.each([1.0, 1.35])("enters within 100 s, leaves beyond 130 s, at scale %s", async (s) => {
    applySize(s);
    const { tracker, pointAt, run } = setUp();
    const steps: [number, boolean][] = [
      [140, false],
      [101, false],
      [95, true],
      [120, true],
      [130, true],
      [131, false],
      [120, false],
    ];
    tracker.mount();
    for (const [distance, near] of steps) {
      pointAt(0, distance * s);
      await run(50);
      expect(tracker.view.near, `pointer ${distance} x s below the face`).toBe(near);
    }
  });
});

describe("where the pupils look", () => {
  it.each([
    { name: "far right", dx: 1_000, dy: 0, target: { x: 4, y: 0 } },
    { name: "far left", dx: -1_000, dy: 0, target: { x: -4, y: 0 } },
    { name: "far above", dx: 0, dy: -1_000, target: { x: 0, y: -3 } },
    { name: "far below", dx: 0, dy: 1_000, target: { x: 0, y: 8 } },
    { name: "half the reference distance right and below", dx: 45, dy: 45, target: { x: 2, y: 4 } },
    { name: "half the reference distance above", dx: 0, dy: -45, target: { x: 0, y: -1.5 } },
  ])("targets $target for a pointer $name", ({ dx, dy, target }) => {
    expect(gazeTarget(dx, dy, 1)).toEqual(target);
  });

  it("grows the reference distance with the pet", () => {
    expect(gazeTarget(45 * 1.35, 0, 1.35).x).toBeCloseTo(2, 10);
  });

  it("moves 0.6 of the way sideways and 0.65 downward at each poll", async () => {
    const { tracker, pointAt, run } = setUp();
    pointAt(1_000, 1_000);
    tracker.mount();
    await run(0);
    expect(tracker.view.gaze).toEqual({ x: 2.4, y: 5.2 });
    await run(50);
    expect(tracker.view.gaze.x).toBeCloseTo(4 - 1.6 * 0.4, 10);
    expect(tracker.view.gaze.y).toBeCloseTo(8 - 2.8 * 0.35, 10);
  });
});

describe("carry and flight", () => {
  it("lets the pupils drift to the centre without asking the host, then eases back", async () => {
    const { tracker, physics, pointAt, cursorQueries, run } = setUp();
    pointAt(1_000, 1_000);
    tracker.mount();
    await run(1_000);
    expect(tracker.view.gaze.x).toBeCloseTo(4, 5);

    physics.current = true;
    const asked = cursorQueries();
    await run(50);
    expect(tracker.view.gaze.x).toBeCloseTo(0.8, 5);
    expect(tracker.view.gaze.y).toBeCloseTo(1.6, 5);
    expect(tracker.view.near).toBe(true);
    await run(200);
    expect(tracker.view.gaze).toEqual({ x: 0, y: 0 });
    expect(cursorQueries()).toBe(asked);

    // Released: for 380 ms from the first poll after it, the pupils move 0.18 of the way.
    physics.current = false;
    const remaining: number[] = [];
    for (let poll = 0; poll < 10; poll++) {
      await run(50);
      remaining.push(4 - tracker.view.gaze.x);
    }
    const kept = remaining.slice(1).map((r, i) => r / remaining[i]!);
    expect(remaining[0]).toBeCloseTo(4 * 0.82, 5);
    kept.slice(0, 7).forEach((ratio) => expect(ratio).toBeCloseTo(0.82, 5));
    kept.slice(7).forEach((ratio) => expect(ratio).toBeCloseTo(0.4, 5));
    expect(tracker.view.near).toBe(false);
  });

  it("drops an answer that arrives after a carry has started", async () => {
    const { tracker, sim, physics, pointAt, views, run } = setUp();
    pointAt(1_000, 0);
    const release = sim.pause("window.cursor_position");
    tracker.mount();
    physics.current = true;
    release();
    await run(0);
    expect(views).toEqual([]);
  });
});

describe("states without gaze", () => {
  it.each(["SLEEPING", "SHY", "STRETCH", "BOUNCE", "ANGRY"] as const)(
    "%s centres the pupils, clears near and stops polling",
    async (state) => {
      const { tracker, runtime, pointAt, cursorQueries, run } = setUp();
      pointAt(40, 40);
      tracker.mount();
      await run(100);
      expect(tracker.view.near).toBe(true);
      tracker.setState(state);
      await run(0);
      expect(tracker.view).toEqual({ gaze: { x: 0, y: 0 }, near: false });
      expect(runtime.pendingTimers).toBe(0);
      const asked = cursorQueries();
      await run(500);
      expect(cursorQueries()).toBe(asked);
    },
  );

  it("polls at once on becoming active, and not again on a change between active states", async () => {
    const { tracker, cursorQueries, run } = setUp("SLEEPING");
    tracker.mount();
    expect(cursorQueries()).toBe(0);
    tracker.setState("IDLE");
    expect(cursorQueries()).toBe(1);
    tracker.setState("HAPPY");
    expect(cursorQueries()).toBe(1);
    await run(100);
    expect(cursorQueries()).toBe(3);
  });
});

describe("queries", () => {
  it.each([
    { name: "a failing cursor query", spoil: (sim: Sim) => sim.fail("window.cursor_position") },
    { name: "a NaN cursor", spoil: (sim: Sim) => (sim.cursor = { x: NaN, y: 0 }) },
    { name: "a scale factor of 0", spoil: (sim: Sim) => (sim.window.scaleFactor = 0) },
  ])("centres the pupils and clears near on $name", async ({ spoil }) => {
    const { tracker, sim, pointAt, run } = setUp();
    pointAt(40, 40);
    tracker.mount();
    await run(100);
    expect(tracker.view.near).toBe(true);
    spoil(sim);
    // A new scale without a move reaches the polls within a second.
    await run(STEADY_ANSWER_MS + 50);
    expect(tracker.view).toEqual({ gaze: { x: 0, y: 0 }, near: false });
  });

  it("keeps polling every 50 ms while earlier polls still wait for the host", async () => {
    const { tracker, sim, cursorQueries, run } = setUp();
    sim.pause("window.cursor_position");
    tracker.mount();
    await run(150);
    expect(cursorQueries()).toBe(4);
  });

  it("stops every timer on unmount and ignores answers that come later", async () => {
    const { tracker, sim, runtime, pointAt, views, run } = setUp();
    pointAt(1_000, 0);
    const release = sim.pause("window.cursor_position");
    tracker.mount();
    tracker.unmount();
    expect(runtime.pendingTimers).toBe(0);
    release();
    await run(200);
    expect(views).toEqual([]);
  });
});

type Sim = ReturnType<typeof createSimulatedHost>;

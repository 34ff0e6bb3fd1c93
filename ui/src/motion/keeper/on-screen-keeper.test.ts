// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { applySize, resetLayoutModelForTests } from "../../behaviour/layout/layout";
import { createHostApi } from "../../host/host-api";
import type { Monitor, Point } from "../../host/host-types";
import { createSimulatedHost, type SimulatedHost } from "../../host/simulated-host";
import { createSettingsStore } from "../../settings/settings-store";
import { TestRuntime } from "../../shared/test-runtime";
import { createPlacement } from "../placement/placement";
import { OnScreenKeeper } from "./on-screen-keeper";

beforeEach(() => {
  applySize(1);
});

afterEach(() => {
  resetLayoutModelForTests();
});

/** Lets every request the simulated host can answer now be answered, and the keeper go on. */
function answered(): Promise<void> {
  return new Promise((resolve) => setImmediate(resolve));
}

function monitor(name: string, x: number, width = 1920, height = 1080): Monitor {
  return { name, position: { x, y: 0 }, size: { width, height }, scaleFactor: 1 };
}

const LEFT = monitor("left", 0);
const RIGHT = monitor("right", 1920);
/** The default place on a 1920 x 1080 monitor at (0, 0), pet scale 1, as a window position. */
const LEFT_CORNER = { x: 1796, y: 910 };
/** At pet scale 1 the hit box is 136 high and starts 34 below the window's top. */
const HIT_TOP = 34;
const HIT_HEIGHT = 136;
/** Where the window starts: well inside the left monitor. */
const START = { x: 500, y: 400 };

function setUp() {
  const runtime = new TestRuntime();
  const sim = createSimulatedHost({ monitors: [LEFT, RIGHT], windowPosition: START });
  const api = createHostApi(sim);
  const placement = createPlacement(api, createSettingsStore(api));
  const carrying = { current: false };
  // Counted here: the host client merges queries that overlap into one request.
  let checks = 0;
  const host = {
    window: {
      ...api.window,
      isVisible: () => {
        checks++;
        return api.window.isVisible();
      },
    },
  };
  const keeper = new OnScreenKeeper({
    runtime,
    host,
    placement,
    carrying: () => carrying.current,
  });
  const at = (): Point => ({ ...sim.window.position });
  /** Advances the clock and lets the checks due on the way finish. */
  const run = async (ms: number) => {
    runtime.advance(ms);
    await answered();
  };
  return { runtime, sim, keeper, carrying, at, run, checks: () => checks };
}

describe("bringing the window back", () => {
  it.each([
    {
      name: "its monitor was unplugged",
      change: (sim: SimulatedHost) => (sim.monitors = [LEFT]),
      position: { x: 2500, y: 400 },
      moved: LEFT_CORNER,
    },
    {
      name: "60 % of the hit box is below the screen",
      change: () => {},
      position: { x: 500, y: 1080 - HIT_TOP - 0.4 * HIT_HEIGHT },
      moved: LEFT_CORNER,
    },
    {
      name: "it stands on the right monitor's lower edge, mostly below",
      change: () => {},
      position: { x: 2500, y: 1080 - HIT_TOP - 0.3 * HIT_HEIGHT },
      moved: { x: 1920 + LEFT_CORNER.x, y: LEFT_CORNER.y },
    },
    {
      name: "its monitor was replaced by one with a broken size",
      change: (sim: SimulatedHost) => (sim.monitors = [LEFT, monitor("broken", 1920, 0, 1080)]),
      position: { x: 2500, y: 400 },
      moved: LEFT_CORNER,
    },
    {
      name: "40 % of the hit box is below the screen",
      change: () => {},
      position: { x: 500, y: 1080 - HIT_TOP - 0.6 * HIT_HEIGHT },
      moved: null,
    },
    {
      name: "it straddles both monitors",
      change: () => {},
      position: { x: 1860, y: 400 },
      moved: null,
    },
  ])("when $name, within 5 s", async ({ change, position, moved }) => {
    const { keeper, sim, at, run } = setUp();
    keeper.mount();
    await run(0);
    expect(at()).toEqual(START);
    sim.moveWindow(position);
    change(sim);
    await run(4_999);
    expect(at()).toEqual(position);
    await run(1);
    expect(at()).toEqual(moved ?? position);
  });

  it("checks at once when mounted", async () => {
    const { keeper, sim, at, run } = setUp();
    sim.monitors = [LEFT];
    sim.moveWindow({ x: 2500, y: 400 });
    keeper.mount();
    await run(0);
    expect(at()).toEqual(LEFT_CORNER);
  });
});

describe("leaving the window alone", () => {
  it("while the pet is carried, and moves it at the first check after the carry", async () => {
    const { keeper, sim, carrying, at, run } = setUp();
    sim.monitors = [LEFT];
    sim.moveWindow({ x: 2500, y: 400 });
    carrying.current = true;
    keeper.mount();
    await run(10_000);
    expect(at()).toEqual({ x: 2500, y: 400 });
    carrying.current = false;
    await run(5_000);
    expect(at()).toEqual(LEFT_CORNER);
  });

  it("when a carry starts while the check waits for the host", async () => {
    const { keeper, sim, carrying, at, run } = setUp();
    sim.monitors = [LEFT];
    sim.moveWindow({ x: 2500, y: 400 });
    const release = sim.pause("window.current_monitor");
    keeper.mount();
    await run(0);
    carrying.current = true;
    release();
    await run(0);
    expect(at()).toEqual({ x: 2500, y: 400 });
  });

  it.each([
    { name: "no monitor can be listed", spoil: (sim: SimulatedHost) => (sim.monitors = []) },
    {
      name: "listing the monitors fails",
      spoil: (sim: SimulatedHost) => sim.fail("window.available_monitors"),
    },
    {
      name: "neither the current nor the primary monitor can be read",
      spoil: (sim: SimulatedHost) => {
        sim.fail("window.current_monitor");
        sim.fail("window.primary_monitor");
      },
    },
    {
      name: "the only monitor has no size",
      spoil: (sim: SimulatedHost) => (sim.monitors = [monitor("broken", 0, 0, 1080)]),
    },
    {
      name: "the window position fails",
      spoil: (sim: SimulatedHost) => sim.fail("window.outer_position"),
    },
    {
      name: "the scale factor is 0",
      spoil: (sim: SimulatedHost) => (sim.window.scaleFactor = 0),
    },
  ])("when $name", async ({ spoil }) => {
    const { keeper, sim, at, run } = setUp();
    sim.monitors = [LEFT];
    sim.moveWindow({ x: 2500, y: 400 });
    spoil(sim);
    keeper.mount();
    await run(10_000);
    expect(at()).toEqual({ x: 2500, y: 400 });
  });

  it("while the window is hidden, which it stays", async () => {
    const { keeper, sim, at, run } = setUp();
    sim.monitors = [LEFT];
    sim.moveWindow({ x: 2500, y: 400 });
    sim.window.visible = false;
    keeper.mount();
    await run(10_000);
    expect(at()).toEqual({ x: 2500, y: 400 });
    expect(sim.window.visible).toBe(false);
    sim.window.visible = true;
    await run(5_000);
    expect(at()).toEqual(LEFT_CORNER);
  });
});

describe("checks", () => {
  it("runs one check at a time", async () => {
    const { keeper, sim, run, checks } = setUp();
    const release = sim.pause("window.available_monitors");
    keeper.mount();
    await run(20_000);
    expect(checks()).toBe(1);
    release();
    await run(0);
    await run(5_000);
    expect(checks()).toBe(2);
  });

  it("stops on unmount, and a check still waiting moves nothing", async () => {
    const { keeper, sim, runtime, at, run } = setUp();
    sim.monitors = [LEFT];
    sim.moveWindow({ x: 2500, y: 400 });
    const release = sim.pause("window.available_monitors");
    keeper.mount();
    keeper.unmount();
    expect(runtime.pendingTimers).toBe(0);
    release();
    await run(10_000);
    expect(at()).toEqual({ x: 2500, y: 400 });
  });
});

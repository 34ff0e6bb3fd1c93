import { afterEach, describe, expect, it } from "vitest";
import { applySize, currentLayout, resetLayoutModelForTests } from "../layout/layout";
import { createHostApi } from "../../host/host-api";
import type { Point } from "../../host/host-types";
import { createSimulatedHost, type SimulatedHost } from "../../host/simulated-host";
import { createPlacement } from "../../motion/placement/placement";
import { createSettingsStore } from "../../settings/settings-store";
import { TestRuntime } from "../../shared/test-runtime";
import { PanelController } from "./panel-controller";

afterEach(() => {
  resetLayoutModelForTests();
});

/** Lets the simulated host answer everything asked so far, and the answers' callers go on. */
async function settle(): Promise<void> {
  for (let i = 0; i < 20; i++) await new Promise((resolve) => setImmediate(resolve));
}

/**
 * A pet at scale 1.0 whose pet origin is `origin` on one 1920 × 1080 monitor, with its panel
 * controller mounted. The host's focus listeners are counted.
 */
function setUp(origin: Point = { x: 800, y: 400 }) {
  applySize(1);
  const sim = createSimulatedHost({
    windowPosition: { x: origin.x - 8, y: origin.y - 8 },
    windowSize: { width: 152, height: 216 },
  });
  const api = createHostApi(sim);
  let focusListeners = 0;
  const host = {
    listen: ((event, callback) => {
      const stop = api.listen(event, callback);
      if (event !== "focus") return stop;
      focusListeners++;
      return () => {
        focusListeners--;
        stop();
      };
    }) as typeof api.listen,
  };
  const placement = createPlacement(api, createSettingsStore(api));
  const runtime = new TestRuntime();
  const panel = new PanelController({ placement, host, runtime });
  panel.mount();
  return { sim, panel, runtime, focusListeners: () => focusListeners };
}

/** The window's place and size, and where the pet stands, in logical pixels (factor 1). */
function windowOf(sim: SimulatedHost) {
  const { position, size } = sim.window;
  const { petLeft, petTop } = currentLayout();
  return {
    x: position.x,
    y: position.y,
    width: size.width,
    height: size.height,
    origin: { x: position.x + petLeft, y: position.y + petTop },
  };
}

describe("opening and closing", () => {
  it("opens on the right beside a pet that stays put, and closes again", async () => {
    const { sim, panel } = setUp({ x: 800, y: 400 });
    panel.toggle();
    expect(panel.view.open).toBe(false);
    await settle();
    expect(panel.view).toEqual({
      open: true,
      layout: { panelLeft: 156, panelTop: 16, side: "right" },
    });
    expect(windowOf(sim)).toMatchObject({ width: 332, height: 208, origin: { x: 800, y: 400 } });

    panel.toggle();
    await settle();
    expect(panel.view.open).toBe(false);
    expect(windowOf(sim)).toMatchObject({ width: 152, height: 216, origin: { x: 800, y: 400 } });
  });

  it("opens on the left near the monitor's right edge, moving the window 180 px left", async () => {
    // 100 px right of the pet box, 1684 px left of it.
    const { sim, panel } = setUp({ x: 1684, y: 400 });
    const before = windowOf(sim);
    panel.toggle();
    await settle();
    expect(panel.view.layout).toEqual({ panelLeft: 8, panelTop: 16, side: "left" });
    expect(windowOf(sim)).toMatchObject({ x: before.x - 180, origin: { x: 1684, y: 400 } });
  });

  it("puts the card 36 px down the window for a pet 20 px above the monitor", async () => {
    const { panel } = setUp({ x: 800, y: -20 });
    panel.toggle();
    await settle();
    expect(panel.view.layout.panelTop).toBe(36);
  });

  it("ignores a second toggle while opening and a close while opening", async () => {
    const { sim, panel } = setUp();
    const releaseSize = sim.pause("window.set_size");
    panel.toggle();
    await settle();
    panel.toggle();
    panel.close();
    releaseSize();
    await settle();
    expect(panel.view.open).toBe(true);
    expect(sim.calls.filter((c) => c.cmd === "window.set_size")).toHaveLength(1);
  });

  it("draws the card while the window shrinks and drops it afterwards", async () => {
    const { sim, panel } = setUp();
    panel.toggle();
    await settle();
    const releaseSize = sim.pause("window.set_size");
    panel.toggle();
    await settle();
    expect(panel.view.open).toBe(true);
    panel.toggle();
    releaseSize();
    await settle();
    expect(panel.view.open).toBe(false);
    expect(windowOf(sim).width).toBe(152);
  });

  it("does nothing on close while closed", async () => {
    const { sim, panel } = setUp();
    const calls = sim.calls.length;
    panel.close();
    await settle();
    expect(sim.calls.length).toBe(calls);
  });
});

describe("failures while opening", () => {
  it.each([
    { name: "no monitor at all", fails: ["window.current_monitor", "window.primary_monitor"] },
    { name: "only the primary monitor", fails: ["window.current_monitor"] },
  ])("with $name, the card's side and top follow what is known", async ({ fails }) => {
    // Near the right edge and 20 px above the top: the monitor says left and 36.
    const { sim, panel } = setUp({ x: 1684, y: -20 });
    for (const cmd of fails) sim.fail(cmd);
    panel.toggle();
    await settle();
    const known = !fails.includes("window.primary_monitor");
    expect(panel.view).toMatchObject({
      open: true,
      layout: known ? { side: "left", panelTop: 36 } : { side: "right", panelTop: 16 },
    });
  });

  it.each([
    { name: "the window cannot be resized", cmd: "window.set_size" },
    { name: "the window cannot be moved", cmd: "window.set_position" },
    { name: "the window's place cannot be read", cmd: "window.outer_position" },
  ])("stays closed in a closed-size window when $name", async ({ cmd }) => {
    const { sim, panel } = setUp();
    sim.fail(cmd);
    panel.toggle();
    await settle();
    expect(panel.view.open).toBe(false);
    expect(windowOf(sim)).toMatchObject({ width: 152, height: 216 });
    expect(currentLayout().panelSide).toBeNull();

    sim.heal(cmd);
    panel.toggle();
    await settle();
    expect(panel.view.open).toBe(true);
  });

  it("is closed all the same when the window cannot shrink", async () => {
    const { sim, panel, focusListeners } = setUp();
    panel.toggle();
    await settle();
    sim.fail("window.set_size");
    panel.toggle();
    await settle();
    expect(panel.view.open).toBe(false);
    expect(focusListeners()).toBe(0);
  });
});

describe("focus", () => {
  it("closes when the window loses the focus while open, and listens only then", async () => {
    const { sim, panel, focusListeners } = setUp();
    sim.setFocused(true);
    sim.setFocused(false);
    await settle();
    expect(focusListeners()).toBe(0);

    panel.toggle();
    await settle();
    expect(focusListeners()).toBe(1);
    sim.setFocused(true);
    await settle();
    expect(panel.view.open).toBe(true);
    sim.setFocused(false);
    await settle();
    expect(panel.view.open).toBe(false);
    expect(focusListeners()).toBe(0);
  });

  it.each([
    { name: "lost", changes: [false], open: false },
    { name: "lost and regained", changes: [false, true], open: true },
  ])("when the focus is $name while opening, the panel ends open: $open", async (row) => {
    const { sim, panel } = setUp();
    sim.setFocused(true);
    const releaseSize = sim.pause("window.set_size");
    panel.toggle();
    await settle();
    for (const focused of row.changes) sim.setFocused(focused);
    releaseSize();
    await settle();
    expect(panel.view.open).toBe(row.open);
    // Nothing is left busy: the next toggle acts.
    panel.toggle();
    await settle();
    expect(panel.view.open).toBe(!row.open);
  });

  it("ignores focus reports that are not true or false", async () => {
    const { sim, panel } = setUp();
    panel.toggle();
    await settle();
    sim.emit("focus", "lost");
    sim.emit("focus", null);
    await settle();
    expect(panel.view.open).toBe(true);
  });
});

describe("taps", () => {
  it("lets the first two of three quick taps toggle the panel", async () => {
    const { panel, runtime } = setUp();
    const seen: boolean[] = [];
    for (let i = 0; i < 3; i++) {
      runtime.advance(150);
      panel.tap();
      await settle();
      seen.push(panel.view.open);
    }
    expect(seen).toEqual([true, false, false]);
    runtime.advance(1000);
    panel.tap();
    await settle();
    expect(panel.view.open).toBe(true);
  });
});

describe("the pet's scale changing while open", () => {
  it("keeps the card beside the pet box and level with it on the screen", async () => {
    const { panel } = setUp();
    panel.toggle();
    await settle();
    applySize(1.35);
    // The box is 183.6 wide now, and the window's top moved 27.3 up around the pet.
    expect(panel.view.layout.panelLeft).toBeCloseTo(8 + 183.6 + 12, 9);
    expect(panel.view.layout.panelTop).toBeCloseTo(16 + 27.3, 9);
  });
});

describe("unmounting", () => {
  it("stops the burst timer and the focus listener, and publishes no later result", async () => {
    const { sim, panel, runtime, focusListeners } = setUp();
    const releaseSize = sim.pause("window.set_size");
    panel.tap();
    await settle();
    panel.unmount();
    expect(runtime.pendingTimers).toBe(0);
    expect(focusListeners()).toBe(0);
    releaseSize();
    await settle();
    expect(panel.view.open).toBe(false);
  });
});

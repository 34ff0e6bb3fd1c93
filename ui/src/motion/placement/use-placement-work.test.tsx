import { render } from "preact";
import { act } from "preact/test-utils";
import { afterEach, describe, expect, it, vi } from "vitest";
import {
  applySize,
  currentMetrics,
  requestedSize,
  resetLayoutModelForTests,
} from "../../behaviour/layout/layout";
import type { PanelSide } from "../../behaviour/layout/layout";
import { createHostApi } from "../../host/host-api";
import {
  createSimulatedHost,
  type SimulatedHost,
  type SimulatedHostOptions,
} from "../../host/simulated-host";
import { createSettingsStore, SETTINGS_FILE } from "../../settings/settings-store";
import { TestRuntime } from "../../shared/test-runtime";
import { createPlacement } from "./placement";
import {
  POSITION_SAVE_DELAY_MS,
  useScaleRelayout,
  useStartupLoad,
  type SavedLook,
  type StartupLoadDeps,
} from "./use-placement-work";

const container = document.createElement("div");

afterEach(async () => {
  act(() => render(null, container));
  await everythingAnswered();
  resetLayoutModelForTests();
});

/** Lets every request the simulated host can answer now be answered, and their callers go on. */
function everythingAnswered(): Promise<void> {
  return new Promise((resolve) => setImmediate(resolve));
}

const SAVED = { petSize: 1, petHue: 200, petForm: "legs" };

function setUp(options: SimulatedHostOptions = {}) {
  const sim = createSimulatedHost({ files: { [SETTINGS_FILE]: SAVED }, ...options });
  const api = createHostApi(sim);
  const settings = createSettingsStore(api);
  const runtime = new TestRuntime();
  const deps: StartupLoadDeps = {
    placement: createPlacement(api, settings),
    settings,
    host: api,
    runtime,
    lookChangesRef: { current: 0 },
    onLookLoaded: vi.fn<(look: SavedLook) => void>(),
    onPositionSaved: vi.fn<() => void>(),
  };
  function Root() {
    useStartupLoad(deps);
    return null;
  }
  return {
    sim,
    runtime,
    deps,
    mount: () => act(() => render(<Root />, container)),
    unmount: () => act(() => render(null, container)),
  };
}

function positionSaves(sim: SimulatedHost) {
  return sim.calls.filter((call) => call.cmd === "store.set" && call.args.key === "windowPosition");
}

function storedPosition(sim: SimulatedHost): unknown {
  return sim.files.get(SETTINGS_FILE)?.windowPosition;
}

describe("start-up load", () => {
  it("restores the place, then hands over the saved look", async () => {
    const { sim, deps, mount } = setUp({ visible: false });
    mount();
    await everythingAnswered();
    expect(sim.window.visible).toBe(true);
    expect(storedPosition(sim)).toEqual({ x: 1804, y: 918 });
    expect(currentMetrics().scale).toBe(1);
    expect(deps.onLookLoaded).toHaveBeenCalledExactlyOnceWith({ hue: 200, form: "legs" });
    // The look is read only after the place has been stored.
    const cmds = sim.calls.map((call) => `${call.cmd} ${call.args.key ?? ""}`.trim());
    expect(cmds.indexOf("store.get petHue")).toBeGreaterThan(
      cmds.indexOf("store.set windowPosition"),
    );
  });

  it("keeps the default look when the place cannot be stored, and still saves later moves", async () => {
    const { sim, runtime, deps, mount } = setUp();
    sim.fail("store.set");
    mount();
    await everythingAnswered();
    expect(sim.window.visible).toBe(true);
    expect(deps.onLookLoaded).not.toHaveBeenCalled();

    sim.heal("store.set");
    sim.moveWindow({ x: 300, y: 200 });
    runtime.advance(POSITION_SAVE_DELAY_MS);
    await everythingAnswered();
    expect(storedPosition(sim)).toEqual({ x: 308, y: 208 });
  });

  // A loadout is applied as the loadout sync will apply it: the count of looks first, then the
  // size through the layout model (the hue and form are the root's own values).
  function applyLoadout(deps: StartupLoadDeps, size: number) {
    deps.lookChangesRef.current += 1;
    applySize(size);
  }

  it.each([
    ["before the stored size is read", "store.get"],
    ["after the stored size is used but before the hue and form are read", "store.set"],
  ])("does not undo a loadout applied %s", async (_, pausedCmd) => {
    const { sim, deps, mount } = setUp({ files: { [SETTINGS_FILE]: { ...SAVED, petSize: 0.9 } } });
    const release = sim.pause(pausedCmd);
    mount();
    await everythingAnswered();
    applyLoadout(deps, 1.3);
    release();
    await everythingAnswered();

    expect(currentMetrics().scale).toBe(1.3);
    expect(requestedSize()).toBe(1.3);
    expect(deps.onLookLoaded).not.toHaveBeenCalled();
    // The place is restored all the same.
    expect(sim.window.visible).toBe(true);
    expect(storedPosition(sim)).toBeDefined();
  });

  it("touches nothing of the root once it has unmounted", async () => {
    const { sim, runtime, deps, mount, unmount } = setUp();
    const release = sim.pause("store.get");
    mount();
    await everythingAnswered();
    unmount();
    release();
    await everythingAnswered();
    expect(deps.onLookLoaded).not.toHaveBeenCalled();

    const saves = positionSaves(sim).length;
    sim.moveWindow({ x: 300, y: 200 });
    runtime.advance(POSITION_SAVE_DELAY_MS * 4);
    await everythingAnswered();
    expect(positionSaves(sim)).toHaveLength(saves);
  });
});

describe("saving the position after moves", () => {
  async function ready(options: SimulatedHostOptions = {}) {
    const env = setUp(options);
    env.mount();
    await everythingAnswered();
    return env;
  }

  it("saves once, 250 ms after the last of a burst of moves", async () => {
    const { sim, runtime, deps } = await ready();
    const saves = positionSaves(sim).length;
    for (let i = 0; i < 5; i++) {
      if (i > 0) runtime.advance(50);
      sim.moveWindow({ x: 300 + 10 * i, y: 200 });
    }
    runtime.advance(POSITION_SAVE_DELAY_MS - 1);
    await everythingAnswered();
    expect(positionSaves(sim)).toHaveLength(saves);

    runtime.advance(1);
    await everythingAnswered();
    expect(positionSaves(sim)).toHaveLength(saves + 1);
    expect(storedPosition(sim)).toEqual({ x: 348, y: 208 });
    expect(deps.onPositionSaved).toHaveBeenCalledOnce();

    runtime.advance(POSITION_SAVE_DELAY_MS * 4);
    await everythingAnswered();
    expect(positionSaves(sim)).toHaveLength(saves + 1);
  });

  it("does not save a move made before the start-up load has finished", async () => {
    const { sim, runtime, mount } = setUp();
    const release = sim.pause("store.get");
    mount();
    await everythingAnswered();
    sim.moveWindow({ x: 300, y: 200 });
    runtime.advance(POSITION_SAVE_DELAY_MS * 2);
    await everythingAnswered();
    expect(positionSaves(sim)).toHaveLength(0);

    release();
    await everythingAnswered();
    runtime.advance(POSITION_SAVE_DELAY_MS * 2);
    await everythingAnswered();
    // Only the restore's own place, although the restore moved the window too.
    expect(positionSaves(sim)).toHaveLength(1);
    expect(storedPosition(sim)).toEqual({ x: 1804, y: 918 });

    sim.moveWindow({ x: 300, y: 200 });
    runtime.advance(POSITION_SAVE_DELAY_MS);
    await everythingAnswered();
    expect(storedPosition(sim)).toEqual({ x: 308, y: 208 });
  });

  it("tries again at the next move after a failed save, without reporting it", async () => {
    const { sim, runtime, deps } = await ready();
    sim.fail("store.save");
    sim.moveWindow({ x: 300, y: 200 });
    runtime.advance(POSITION_SAVE_DELAY_MS);
    await everythingAnswered();
    expect(deps.onPositionSaved).not.toHaveBeenCalled();

    sim.heal("store.save");
    sim.moveWindow({ x: 400, y: 200 });
    runtime.advance(POSITION_SAVE_DELAY_MS);
    await everythingAnswered();
    expect(deps.onPositionSaved).toHaveBeenCalledOnce();
    expect(storedPosition(sim)).toEqual({ x: 408, y: 208 });
  });

  it("cancels a pending save and stops listening when the root unmounts", async () => {
    const { sim, runtime, unmount } = await ready();
    const saves = positionSaves(sim).length;
    sim.moveWindow({ x: 300, y: 200 });
    runtime.advance(100);
    unmount();
    expect(runtime.pendingTimers).toBe(0);

    sim.moveWindow({ x: 400, y: 200 });
    expect(runtime.pendingTimers).toBe(0);
    runtime.advance(POSITION_SAVE_DELAY_MS * 4);
    await everythingAnswered();
    expect(positionSaves(sim)).toHaveLength(saves);
  });
});

describe("scale re-layout", () => {
  function setUpRelayout(result: () => Promise<void> = () => Promise.resolve()) {
    const placement = { applyPanelOpen: vi.fn((_open: boolean, _side?: PanelSide) => result()) };
    const cells = {
      panelOpenRef: { current: true },
      panelSideRef: { current: "left" as PanelSide },
    };
    function Root({ scale }: { scale: number; other: number }) {
      useScaleRelayout(scale, placement, cells);
      return null;
    }
    const draw = (scale: number, other = 0) =>
      act(() => render(<Root scale={scale} other={other} />, container));
    return { placement, cells, draw };
  }

  it("lays out at mount and after each draw with a new scale, with the panel as drawn", () => {
    const { placement, cells, draw } = setUpRelayout();
    draw(1.05);
    expect(placement.applyPanelOpen.mock.calls).toEqual([[true, "left"]]);

    draw(1.05, 1);
    expect(placement.applyPanelOpen).toHaveBeenCalledTimes(1);

    cells.panelOpenRef.current = false;
    draw(1.2, 1);
    expect(placement.applyPanelOpen.mock.calls).toEqual([
      [true, "left"],
      [false, "left"],
    ]);
  });

  it("swallows a failing re-layout", async () => {
    const { placement, draw } = setUpRelayout(() => Promise.reject(new Error("set_size failed")));
    draw(1.05);
    draw(1.3);
    // An escaping rejection would fail this test as an unhandled one.
    await everythingAnswered();
    expect(placement.applyPanelOpen).toHaveBeenCalledTimes(2);
  });
});

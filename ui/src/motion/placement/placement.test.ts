import { afterEach, describe, expect, it } from "vitest";
import {
  applySize,
  currentLayout,
  currentMetrics,
  facePointOf,
  petOriginOf,
  requestedSize,
  resetLayoutModelForTests,
  setPanelPlacement,
} from "../../behaviour/layout/layout";
import { createHostApi } from "../../host/host-api";
import type { Monitor, Point } from "../../host/host-types";
import {
  createSimulatedHost,
  type SimulatedHost,
  type SimulatedHostOptions,
} from "../../host/simulated-host";
import { createSettingsStore, SETTINGS_FILE } from "../../settings/settings-store";
import { defaultPlace } from "./geometry";
import { createPlacement } from "./placement";

afterEach(() => {
  resetLayoutModelForTests();
});

function monitor(name: string, x: number, y: number, width: number, height: number): Monitor {
  return { name, position: { x, y }, size: { width, height }, scaleFactor: 1 };
}

const FULL_HD = monitor("main", 0, 0, 1920, 1080);

function setUp(options: SimulatedHostOptions = {}) {
  const sim = createSimulatedHost(options);
  const api = createHostApi(sim);
  const placement = createPlacement(api, createSettingsStore(api));
  return { sim, placement };
}

/** The window's position in logical pixels, as the pet computes with it. */
function windowAt(sim: SimulatedHost): Point {
  const { position, scaleFactor } = sim.window;
  return { x: position.x / scaleFactor, y: position.y / scaleFactor };
}

function windowSize(sim: SimulatedHost) {
  const { size, scaleFactor } = sim.window;
  return { width: size.width / scaleFactor, height: size.height / scaleFactor };
}

function stored(sim: SimulatedHost, key: string): unknown {
  return sim.files.get(SETTINGS_FILE)?.[key];
}

/** Lets every request the simulated host can answer now be answered, and their callers go on. */
function everythingAnswered(): Promise<void> {
  return new Promise((resolve) => setImmediate(resolve));
}

function commands(sim: SimulatedHost): string[] {
  return sim.calls.map((call) => call.cmd);
}

function lastMove(sim: SimulatedHost) {
  return sim.calls.filter((call) => call.cmd === "window.set_position").at(-1)?.args;
}

describe("screens", () => {
  it("lists every monitor in the host's order, divided by the window's scale factor", async () => {
    const { placement } = setUp({
      monitors: [monitor("a", 0, 0, 3840, 2160), monitor("b", -2560, 400, 2560, 1440)],
    });
    expect(await placement.screenRects(2)).toEqual([
      { x: 0, y: 0, w: 1920, h: 1080 },
      { x: -1280, y: 200, w: 1280, h: 720 },
    ]);
  });

  it("has no screens when the monitors cannot be listed", async () => {
    const { sim, placement } = setUp();
    sim.fail("window.available_monitors");
    expect(await placement.screenRects(1)).toEqual([]);
  });

  const second = monitor("second", 1920, 0, 2560, 1440);
  it.each<[string, SimulatedHostOptions, string[], string | null]>([
    [
      "the window's monitor",
      { monitors: [FULL_HD, second], windowPosition: { x: 2500, y: 9 } },
      [],
      "second",
    ],
    [
      "else the primary one",
      { monitors: [second, FULL_HD], windowPosition: { x: -900, y: 9 } },
      [],
      "second",
    ],
    [
      "the primary one when the window's cannot be read",
      { monitors: [second, FULL_HD] },
      ["window.current_monitor"],
      "second",
    ],
    ["none without monitors", { monitors: [] }, [], null],
    [
      "none when no monitor can be read",
      {},
      ["window.current_monitor", "window.primary_monitor"],
      null,
    ],
    ["none without the scale factor", {}, ["window.scale_factor"], null],
  ])("current screen: %s", async (_, options, failing, expected) => {
    const { sim, placement } = setUp(options);
    for (const cmd of failing) sim.fail(cmd);
    const rects = {
      main: { x: 0, y: 0, w: 1920, h: 1080 },
      second: { x: 1920, y: 0, w: 2560, h: 1440 },
    };
    expect(await placement.currentScreenRect()).toEqual(
      expected === null ? null : rects[expected as keyof typeof rects],
    );
  });
});

describe("sync window size", () => {
  // The default layout is 158.8 x 226.
  it.each<[string, SimulatedHostOptions, string[], boolean]>([
    ["rounded to whole pixels: left alone", { windowSize: { width: 159, height: 226 } }, [], false],
    ["0.8 apart: left alone", { windowSize: { width: 158, height: 226 } }, [], false],
    ["1.8 apart: resized", { windowSize: { width: 157, height: 226 } }, [], true],
    [
      "exactly 1 apart: resized",
      { windowSize: { width: 158.8, height: 227 }, scaleFactor: 2 },
      [],
      true,
    ],
    [
      "a size that cannot be read: resized",
      { windowSize: { width: 159, height: 226 } },
      ["window.outer_size"],
      true,
    ],
    [
      "a factor that cannot be read: resized",
      { windowSize: { width: 159, height: 226 } },
      ["window.scale_factor"],
      true,
    ],
  ])("%s", async (_, options, failing, resized) => {
    const { sim, placement } = setUp(options);
    for (const cmd of failing) sim.fail(cmd);
    await placement.syncWindowSize();
    const resizes = sim.calls.filter((call) => call.cmd === "window.set_size");
    expect(resizes.map((call) => call.args)).toEqual(
      resized ? [{ width: 158.8, height: 226 }] : [],
    );
  });
});

describe("apply panel state", () => {
  it("opening on the left moves the window 180 left and keeps the pet in place", async () => {
    applySize(1);
    const { sim, placement } = setUp({ windowPosition: { x: 600, y: 400 } });
    const origin = petOriginOf(windowAt(sim));

    await placement.applyPanelState({ open: true, side: "left" });
    expect(windowAt(sim)).toEqual({ x: 420, y: 400 });
    expect(windowSize(sim)).toEqual({ width: 332, height: 208 });
    expect(petOriginOf(windowAt(sim))).toEqual(origin);

    // The position saved with the panel open is the pet's, unchanged by the panel.
    await placement.saveCurrentPosition();
    expect(stored(sim, "windowPosition")).toEqual(origin);

    await placement.applyPanelOpen(false, "left");
    expect(windowAt(sim)).toEqual({ x: 600, y: 400 });
    expect(windowSize(sim)).toEqual({ width: 152, height: 216 });
  });

  it("opening on the right grows the window to the right only", async () => {
    applySize(1);
    const { sim, placement } = setUp({ windowPosition: { x: 600, y: 400 } });
    await placement.applyPanelOpen(true);
    expect(currentLayout().panelSide).toBe("right");
    expect(windowAt(sim)).toEqual({ x: 600, y: 400 });
    expect(windowSize(sim)).toEqual({ width: 332, height: 208 });
  });

  it("keeps the face on the same screen point when the scale changes", async () => {
    applySize(1);
    const { sim, placement } = setUp({ windowPosition: { x: 600, y: 400 } });
    await placement.applyPanelOpen(false);
    const face = facePointOf(windowAt(sim));
    // The layout follows the scale at once; the window only in the re-layout that follows.
    applySize(1.35);
    await placement.applyPanelOpen(false);
    // The window lands on whole pixels, so the face is within half a pixel of where it was.
    const after = facePointOf(windowAt(sim));
    expect(Math.abs(after.x - face.x)).toBeLessThanOrEqual(0.5);
    expect(Math.abs(after.y - face.y)).toBeLessThanOrEqual(0.5);
    expect(windowSize(sim)).toEqual({ width: 200, height: 286 });
  });

  it("works in logical pixels on a window with scale factor 2", async () => {
    applySize(1);
    const { sim, placement } = setUp({ scaleFactor: 2, windowPosition: { x: 1200, y: 800 } });
    await placement.applyPanelOpen(true, "left");
    expect(sim.window.position).toEqual({ x: 840, y: 800 });
    expect(sim.window.size).toEqual({ width: 664, height: 416 });
  });

  it.each(["window.outer_position", "window.set_size", "window.set_position"])(
    "passes a failing %s on to the caller",
    async (cmd) => {
      const { sim, placement } = setUp();
      sim.fail(cmd);
      await expect(placement.applyPanelOpen(true)).rejects.toThrow(cmd);
    },
  );
});

describe("ensure mostly on screen and move pet to", () => {
  // At scale 1 the pet origin is the window position plus (8, 8) and the hit box starts at
  // (10, 34) of the window, 114 wide.
  const originSticking = (fractionOn: number) => ({ x: 1920 - 114 * fractionOn - 2, y: 308 });

  it.each<[string, Point, Point]>([
    ["60 % on the screen stays", originSticking(0.6), originSticking(0.6)],
    ["40 % on the screen is pulled fully inside", originSticking(0.4), { x: 1804, y: 308 }],
    ["off every screen comes to the nearest", { x: -5000, y: -5000 }, { x: -2, y: -26 }],
  ])("%s", async (_, origin, expected) => {
    applySize(1);
    const { sim, placement } = setUp();
    expect(await placement.ensureMostlyOnScreen(origin)).toEqual(expected);

    expect(await placement.movePetTo(origin)).toEqual(expected);
    expect(lastMove(sim)).toEqual({ x: expected.x - 8, y: expected.y - 8 });
  });

  it.each<[string, SimulatedHostOptions, string[]]>([
    ["no monitors", { monitors: [] }, []],
    ["a monitor listing that fails", {}, ["window.available_monitors"]],
  ])("accepts any position with %s", async (_, options, failing) => {
    applySize(1);
    const { sim, placement } = setUp(options);
    for (const cmd of failing) sim.fail(cmd);
    const far = { x: -5000, y: 9000 };
    expect(await placement.movePetTo(far)).toEqual(far);
    expect(lastMove(sim)).toEqual({ x: -5008, y: 8992 });
  });
});

describe("place at and default placement", () => {
  it("places the pet in the bottom-right corner of a 1920 x 1080 monitor", async () => {
    applySize(1);
    const { sim, placement } = setUp({ visible: false });
    await placement.defaultPlacement();
    expect(windowAt(sim)).toEqual({ x: 1796, y: 910 });
    expect(windowSize(sim)).toEqual({ width: 152, height: 216 });
    expect(sim.window.visible).toBe(true);
    expect(stored(sim, "windowPosition")).toEqual({ x: 1804, y: 918 });
  });

  it("computes in logical pixels on a window with scale factor 2", async () => {
    applySize(1);
    const { sim, placement } = setUp({
      scaleFactor: 2,
      monitors: [monitor("hidpi", 0, 0, 3840, 2160)],
    });
    await placement.defaultPlacement();
    expect(sim.window.position).toEqual({ x: 3592, y: 1820 });
    expect(sim.window.size).toEqual({ width: 304, height: 432 });
    expect(stored(sim, "windowPosition")).toEqual({ x: 1804, y: 918 });
  });

  it("takes the requested size and closes the panel first", async () => {
    applySize(1.2);
    setPanelPlacement({ open: true, side: "left" });
    applySize(1);
    // The requested size is 1 again, but the scale was moved away from it meanwhile.
    const { sim, placement } = setUp();
    await placement.defaultPlacement();
    expect(currentMetrics().scale).toBe(1);
    expect(currentLayout().panelSide).toBeNull();
    expect(stored(sim, "windowPosition")).toEqual({ x: 1804, y: 918 });
  });

  it("places and shows nothing without a monitor", async () => {
    const { sim, placement } = setUp({ monitors: [], visible: false });
    await placement.defaultPlacement();
    expect(sim.window.visible).toBe(false);
    expect(stored(sim, "windowPosition")).toBeUndefined();
    expect(commands(sim)).not.toContain("window.set_position");
  });

  it("sizes and moves the window before showing it, then stores the place", async () => {
    applySize(1);
    const { sim, placement } = setUp({ visible: false, windowSize: { width: 300, height: 300 } });
    setPanelPlacement({ open: true, side: "right" });
    await placement.placeAt({ x: 500, y: 300 });
    const window = commands(sim).filter((cmd) =>
      ["window.set_size", "window.set_position", "window.show", "store.set"].includes(cmd),
    );
    expect(window).toEqual(["window.set_size", "window.set_position", "window.show", "store.set"]);
    expect(currentLayout().panelSide).toBeNull();
    expect(windowAt(sim)).toEqual({ x: 492, y: 292 });
    expect(stored(sim, "windowPosition")).toEqual({ x: 500, y: 300 });
  });

  it("stores the place it used, not the one it was given", async () => {
    applySize(1);
    const { sim, placement } = setUp();
    await placement.placeAt({ x: 5000, y: 308 });
    expect(stored(sim, "windowPosition")).toEqual({ x: 1804, y: 308 });
  });

  it.each(["store.set", "store.save", "window.show", "window.set_position"])(
    "passes a failing %s on to the caller",
    async (cmd) => {
      const { sim, placement } = setUp();
      sim.fail(cmd);
      await expect(placement.placeAt({ x: 500, y: 300 })).rejects.toThrow(cmd);
    },
  );
});

describe("start-up restore", () => {
  const TWO: Monitor[] = [monitor("left", -1920, 0, 1920, 1080), FULL_HD];

  it.each<[string, unknown, Monitor[], Point]>([
    ["a saved position", { x: 500.5, y: 300 }, [FULL_HD], { x: 500.5, y: 300 }],
    ["x as text: the default place", { x: "500", y: 300 }, [FULL_HD], { x: 1804, y: 918 }],
    ["no saved position: the default place", undefined, [FULL_HD], { x: 1804, y: 918 }],
    ["60 % on a screen: kept", { x: 1849.6, y: 308 }, [FULL_HD], { x: 1849.6, y: 308 }],
    ["40 % on a screen: pulled inside", { x: 1872.4, y: 308 }, [FULL_HD], { x: 1804, y: 308 }],
    [
      "on a monitor that is gone: the nearest screen",
      { x: -1000, y: 500 },
      [FULL_HD],
      { x: -2, y: 500 },
    ],
    ["on the second of two monitors", { x: -1000, y: 500 }, TWO, { x: -1000, y: 500 }],
  ])("%s", async (_, saved, monitors, origin) => {
    const files = {
      [SETTINGS_FILE]: saved === undefined ? { petSize: 1 } : { petSize: 1, windowPosition: saved },
    };
    const { sim, placement } = setUp({ monitors, files, visible: false });
    await placement.startupRestore();
    expect(stored(sim, "windowPosition")).toEqual(origin);
    expect(lastMove(sim)).toEqual({ x: origin.x - 8, y: origin.y - 8 });
    expect(sim.window.visible).toBe(true);
  });

  it.each<[string, unknown, number]>([
    ["a stored size", 1.2, 1.2],
    ["a size above the range", 2, 1.35],
    ["a size below the range", 0.5, 0.85],
    ["a size as text", "1.2", 1.05],
    ["no size", null, 1.05],
  ])("starts at %s", async (_, petSize, scale) => {
    applySize(1);
    const { sim, placement } = setUp({ files: { [SETTINGS_FILE]: { petSize } } });
    await placement.startupRestore();
    expect(currentMetrics().scale).toBe(scale);
    expect(requestedSize()).toBe(scale);
    expect(windowSize(sim)).toEqual({
      width: Math.round(currentLayout().width),
      height: Math.round(currentLayout().height),
    });
  });

  it("keeps a size applied meanwhile instead of the stored one", async () => {
    const { placement } = setUp({ files: { [SETTINGS_FILE]: { petSize: 0.9 } } });
    applySize(1.3);
    await placement.startupRestore({ sizeReplaced: () => true });
    expect(currentMetrics().scale).toBe(1.3);
    expect(requestedSize()).toBe(1.3);
  });

  it("falls back to the defaults when the store cannot be read", async () => {
    applySize(1);
    const { sim, placement } = setUp({ files: { [SETTINGS_FILE]: { petSize: 1.3 } } });
    sim.fail("store.get");
    await placement.startupRestore();
    expect(currentMetrics().scale).toBe(1.05);
    expect(stored(sim, "windowPosition")).toEqual(defaultPlace({ x: 0, y: 0, w: 1920, h: 1080 }));
    expect(sim.window.visible).toBe(true);
  });

  it("fails as a whole when the place cannot be stored, after showing the pet", async () => {
    const { sim, placement } = setUp({ visible: false });
    sim.fail("store.set");
    await expect(placement.startupRestore()).rejects.toThrow("store.set");
    expect(sim.window.visible).toBe(true);
  });
});

describe("saving the position", () => {
  it("stores the pet origin of the window's position", async () => {
    applySize(1);
    const { sim, placement } = setUp({ scaleFactor: 2, windowPosition: { x: 1000, y: 600 } });
    await placement.saveCurrentPosition();
    expect(stored(sim, "windowPosition")).toEqual({ x: 508, y: 308 });
  });

  it("stores a place on the screen but leaves the window where it is", async () => {
    applySize(1);
    const { sim, placement } = setUp({ windowPosition: { x: 1900, y: 300 } });
    await placement.saveCurrentPosition();
    expect(stored(sim, "windowPosition")).toEqual({ x: 1804, y: 308 });
    expect(sim.window.position).toEqual({ x: 1900, y: 300 });
  });

  it("passes a failing store on to the caller", async () => {
    const { sim, placement } = setUp();
    sim.fail("store.save");
    await expect(placement.saveCurrentPosition()).rejects.toThrow("store.save");
  });
});

describe("size", () => {
  it.each<[string, unknown, boolean, number]>([
    ["a stored size", 1.2, false, 1.2],
    ["clamped", 2, false, 1.35],
    ["text", "1.2", false, 1.05],
    ["not a finite number", null, false, 1.05],
    ["an unreadable store", 1.2, true, 1.05],
  ])("loads %s without rescaling the pet", async (_, petSize, failing, size) => {
    const { sim, placement } = setUp({ files: { [SETTINGS_FILE]: { petSize } } });
    if (failing) sim.fail("store.get");
    expect(await placement.loadSize()).toBe(size);
    expect(requestedSize()).toBe(size);
    expect(currentMetrics().scale).toBe(1.05);
  });

  it.each([
    [1.2, 1.2],
    [2, 1.35],
    [0.1, 0.85],
  ])("saves %s as %s without rescaling the pet", async (size, saved) => {
    const { sim, placement } = setUp();
    expect(await placement.saveSize(size)).toBe(saved);
    expect(requestedSize()).toBe(saved);
    expect(stored(sim, "petSize")).toBe(saved);
    expect(currentMetrics().scale).toBe(1.05);
  });

  it("keeps the size for the run when it cannot be stored", async () => {
    const { sim, placement } = setUp();
    sim.fail("store.set");
    expect(await placement.saveSize(1.3)).toBe(1.3);
    expect(requestedSize()).toBe(1.3);
  });
});

describe("pet screen origin", () => {
  it("gives the pet origin with the window's scale factor", async () => {
    applySize(1);
    setPanelPlacement({ open: true, side: "left" });
    const { placement } = setUp({ scaleFactor: 1.5, windowPosition: { x: 300, y: 150 } });
    expect(await placement.petScreenOrigin()).toEqual({ x: 388, y: 108, scale: 1.5 });
  });

  it.each(["window.scale_factor", "window.outer_position"])(
    "is none when %s fails",
    async (cmd) => {
      const { sim, placement } = setUp();
      sim.fail(cmd);
      expect(await placement.petScreenOrigin()).toBeNull();
    },
  );
});

describe("window geometry work", () => {
  it("runs one piece at a time, so a later placement is not undone by an earlier layout", async () => {
    applySize(1);
    const { sim, placement } = setUp({ windowPosition: { x: 600, y: 400 } });
    // The panel's move waits in the host while the pet is placed elsewhere.
    const release = sim.pause("window.set_position");
    const opening = placement.applyPanelOpen(true, "left");
    const placing = placement.placeAt({ x: 1000, y: 500 });
    await everythingAnswered();
    release();
    await Promise.all([opening, placing]);
    expect(petOriginOf(windowAt(sim))).toEqual({ x: 1000, y: 500 });
    expect(stored(sim, "windowPosition")).toEqual({ x: 1000, y: 500 });
  });

  it("goes on after a piece of work has failed", async () => {
    const { sim, placement } = setUp();
    sim.fail("window.set_position");
    await expect(placement.applyPanelOpen(true)).rejects.toThrow();
    sim.heal("window.set_position");
    await placement.applyPanelOpen(false);
    expect(currentLayout().panelSide).toBeNull();
  });
});

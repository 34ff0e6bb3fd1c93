// The root as the page mounts it, against the simulated host: the page's host and clock are
// replaced for this file, everything else is the real thing.
import { render } from "preact";
import { act } from "preact/test-utils";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { Point } from "../../host/host-types";
import { browserRuntime } from "../../host/runtime";
import {
  createSimulatedHost,
  type SimulatedHost,
  type SimulatedHostOptions,
} from "../../host/simulated-host";
import { SETTINGS_FILE } from "../../settings/settings-store";
import type { TestRuntime } from "../../shared/test-runtime";
import {
  applySize,
  currentMetrics,
  facePointOf,
  petOriginOf,
  resetLayoutModelForTests,
} from "../layout/layout";
import { PetRoot } from "./pet-root";

const page = vi.hoisted(() => ({ sim: undefined as SimulatedHost | undefined }));

vi.mock("../../host/host-api", async (importOriginal) => {
  const actual = await importOriginal<typeof import("../../host/host-api")>();
  const current = () => {
    if (!page.sim) throw new Error("no simulated host");
    return page.sim;
  };
  return {
    ...actual,
    host: actual.createHostApi({
      invoke: (cmd, args) => current().invoke(cmd, args ?? {}),
      listen: (event, callback) => current().listen(event, callback),
    }),
  };
});

vi.mock("../../host/runtime", async () => {
  const { TestRuntime } = await import("../../shared/test-runtime");
  return { browserRuntime: new TestRuntime() };
});

const runtime = browserRuntime as TestRuntime;
const container = document.createElement("div");
document.body.append(container);

// The mounted root links to the companion service; in these tests no service ever answers.
beforeEach(() => {
  vi.stubGlobal("fetch", () => new Promise<Response>(() => {}));
});

afterEach(async () => {
  act(() => render(null, container));
  await settle();
  page.sim = undefined;
  resetLayoutModelForTests();
  vi.unstubAllGlobals();
});

/**
 * Lets the host answer everything it can and the root draw what follows, a few rounds over, as a
 * draw can start more window work.
 */
async function settle() {
  for (let round = 0; round < 3; round++) {
    await act(() => new Promise<void>((resolve) => setImmediate(resolve)));
  }
}

function mount(options: SimulatedHostOptions): SimulatedHost {
  page.sim = createSimulatedHost(options);
  act(() => render(<PetRoot />, container));
  return page.sim;
}

function windowAt(sim: SimulatedHost): Point {
  const { position, scaleFactor } = sim.window;
  return { x: position.x / scaleFactor, y: position.y / scaleFactor };
}

function drawnPet() {
  const pet = container.querySelector<HTMLElement>(".pet")!;
  const body = pet.querySelector<HTMLElement>(".pet__body")!;
  return { hue: body.style.getPropertyValue("--pet-hue"), className: pet.className };
}

const SAVED_LOOK = { petHue: 200, petForm: "legs" };

describe("PetRoot placement", () => {
  it("starts at the saved size and place, then shows the saved hue and form", async () => {
    const sim = mount({
      visible: false,
      files: { [SETTINGS_FILE]: { petSize: 1, windowPosition: { x: 500, y: 300 }, ...SAVED_LOOK } },
    });
    expect(drawnPet().hue).toBe("330");
    await settle();

    expect(sim.window.visible).toBe(true);
    expect(windowAt(sim)).toEqual({ x: 492, y: 292 });
    const main = container.querySelector<HTMLElement>("main.mipo")!;
    expect([main.style.width, main.style.height]).toEqual(["152px", "216px"]);
    // The lean tracker may tilt the pet meanwhile, which adds classes of its own.
    expect(drawnPet().hue).toBe("200");
    expect(drawnPet().className.split(" ")).toEqual(
      expect.arrayContaining(["pet--idle", "pet--form-legs"]),
    );
  });

  it("shows the default look when the saved place cannot be stored", async () => {
    const sim = mount({
      visible: false,
      files: { [SETTINGS_FILE]: { petSize: 1, ...SAVED_LOOK } },
    });
    sim.fail("store.set");
    await settle();
    expect(sim.window.visible).toBe(true);
    expect(drawnPet().hue).toBe("330");
    expect(drawnPet().className.split(" ")).toEqual(
      expect.arrayContaining(["pet--idle", "pet--form-blob"]),
    );

    // The start-up load has finished all the same: moves are saved again.
    sim.heal("store.set");
    sim.moveWindow({ x: 300, y: 200 });
    runtime.advance(250);
    await settle();
    expect(sim.files.get(SETTINGS_FILE)?.windowPosition).toEqual({ x: 308, y: 208 });
  });

  it("keeps the face on the same screen point when the scale grows from 1 to 1.35", async () => {
    const sim = mount({
      files: { [SETTINGS_FILE]: { petSize: 1, windowPosition: { x: 500, y: 300 } } },
    });
    await settle();
    const face = facePointOf(windowAt(sim));

    act(() => applySize(1.35));
    await settle();
    const after = facePointOf(windowAt(sim));
    // The host places windows on whole pixels.
    expect(Math.abs(after.x - face.x)).toBeLessThanOrEqual(0.5);
    expect(Math.abs(after.y - face.y)).toBeLessThanOrEqual(0.5);
    expect(sim.window.size).toEqual({ width: 200, height: 286 });
  });

  it("does not let the re-layout at mount undo the place the restore chose", async () => {
    const saved = { x: 528.65, y: 335.3 };
    const sim = mount({
      windowPosition: { x: 100, y: 100 },
      files: { [SETTINGS_FILE]: { petSize: 1.35, windowPosition: saved } },
    });
    // The re-layout at mount reads where the window is now; its move then waits in the host
    // while the restore gets going.
    const release = sim.pause("window.set_position");
    await settle();
    release();
    await settle();

    expect(currentMetrics().scale).toBe(1.35);
    const origin = petOriginOf(windowAt(sim));
    expect(origin.x).toBeCloseTo(saved.x, 6);
    expect(origin.y).toBeCloseTo(saved.y, 6);
    expect(sim.files.get(SETTINGS_FILE)?.windowPosition).toEqual(saved);
  });
});

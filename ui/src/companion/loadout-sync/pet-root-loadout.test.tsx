// @vitest-environment happy-dom
// The loadout sync as the pet root wires it: a loadout from the service shows on the pet at once,
// rescales it in place and is saved, and the start-up load never puts an older stored look back.
import { render } from "preact";
import { act } from "preact/test-utils";
import { afterEach, expect, it, vi } from "vitest";
import {
  currentMetrics,
  facePointOf,
  resetLayoutModelForTests,
} from "../../behaviour/layout/layout";
import { PetRoot } from "../../behaviour/pet-root/pet-root";
import type { Point } from "../../host/host-types";
import { browserRuntime } from "../../host/runtime";
import { createSimulatedHost, type SimulatedHost } from "../../host/simulated-host";
import { SETTINGS_FILE } from "../../settings/settings-store";
import type { TestRuntime } from "../../shared/test-runtime";
import { RETRY_DELAY_MS } from "./loadout-sync";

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

/** The service's answers, handed out by the test; requests wait until then. */
const answers: ((body: unknown) => void)[] = [];
const requested: string[] = [];

const runtime = browserRuntime as TestRuntime;
const container = document.createElement("div");
document.body.append(container);

afterEach(async () => {
  act(() => render(null, container));
  await settle();
  page.sim = undefined;
  answers.length = 0;
  requested.length = 0;
  vi.unstubAllGlobals();
  resetLayoutModelForTests();
});

async function settle() {
  for (let round = 0; round < 5; round++) {
    await act(() => new Promise<void>((resolve) => setImmediate(resolve)));
  }
}

function mount(files: Record<string, unknown>): SimulatedHost {
  vi.stubGlobal("fetch", (url: string) => {
    requested.push(url);
    return new Promise<Response>((resolve) =>
      answers.push((body) => resolve(new Response(JSON.stringify(body)))),
    );
  });
  page.sim = createSimulatedHost({
    files: {
      [SETTINGS_FILE]: {
        mipoDeviceId: "mipo_" + "0".repeat(32),
        mipoDeviceKey: "1".repeat(64),
        hasOpenedMipoOnce: true,
        ...files,
      },
    },
  });
  act(() => render(<PetRoot />, container));
  return page.sim;
}

function windowAt(sim: SimulatedHost): Point {
  const { position, scaleFactor } = sim.window;
  return { x: position.x / scaleFactor, y: position.y / scaleFactor };
}

function drawnPet() {
  const pet = container.querySelector<HTMLElement>(".pet")!;
  const form = /(?:^| )pet--form-(\w+)/.exec(pet.className)?.[1];
  const body = pet.querySelector<HTMLElement>(".pet__body")!;
  return { hue: body.style.getPropertyValue("--pet-hue"), form };
}

const LINKED = {
  linked: true,
  petName: "Bean",
  loadout: { hue: -30, size: 2, form: "wings", updatedAt: 7 },
};

it("shows a loadout at once, grows the window around the pet's face and saves it", async () => {
  const sim = mount({
    petSize: 1,
    windowPosition: { x: 500, y: 300 },
    petHue: 10,
    petForm: "arms",
  });
  await settle();
  expect(drawnPet()).toEqual({ hue: "10", form: "arms" });
  const face = facePointOf(windowAt(sim));

  answers.shift()!(LINKED);
  await settle();
  expect(drawnPet()).toEqual({ hue: "330", form: "blob" });
  expect(currentMetrics().scale).toBe(1.35);
  expect(sim.window.size).toEqual({ width: 200, height: 286 });
  const after = facePointOf(windowAt(sim));
  // The host places windows on whole pixels.
  expect(Math.abs(after.x - face.x)).toBeLessThanOrEqual(0.5);
  expect(Math.abs(after.y - face.y)).toBeLessThanOrEqual(0.5);
  expect(sim.files.get(SETTINGS_FILE)).toMatchObject({
    petHue: 330,
    petForm: "blob",
    petSize: 1.35,
  });
  runtime.advance(RETRY_DELAY_MS);
  await settle();
  expect(requested.at(-1)).toContain("/loadout?wait=1&since=7&timeout=9000");
});

it("keeps a loadout that arrives while the start-up load still reads the stored look", async () => {
  const sim = mount({
    petSize: 1,
    windowPosition: { x: 500, y: 300 },
    petHue: 10,
    petForm: "arms",
  });
  // The start-up load shows the window before it reads the stored hue and form; that waits in
  // the host while the loadout arrives. The loadout's first save (its hue) waits too, so the file
  // still holds the older hue when the start-up load reads it.
  const releaseShow = sim.pause("window.show");
  await settle();
  const releaseHueSave = sim.pause("store.set");
  answers.shift()!(LINKED);
  await settle();
  releaseShow();
  await settle();
  expect(sim.files.get(SETTINGS_FILE)?.petHue).toBe(10);
  expect(drawnPet()).toEqual({ hue: "330", form: "blob" });
  expect(currentMetrics().scale).toBe(1.35);
  releaseHueSave();
  await settle();
  expect(sim.files.get(SETTINGS_FILE)?.petHue).toBe(330);
});

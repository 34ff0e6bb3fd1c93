import { render } from "preact";
import { act } from "preact/test-utils";
import { afterEach, expect, it } from "vitest";
import type { PageVisibility } from "../../shared/on-screen-runtime";
import { TestRuntime } from "../../shared/test-runtime";
import { NEUTRAL_FIGURE_INPUTS } from "../../presentation/figure/figure-inputs";
import { PetFigure } from "../../presentation/figure/pet-figure";
import { createPetCells } from "./pet-cells";
import { usePetModules, type PetModules } from "./use-pet-modules";

const container = document.createElement("div");
document.body.append(container);
afterEach(() => act(() => render(null, container)));

const alwaysShown: PageVisibility = { hidden: () => false, onChange: () => () => {} };

/** A page the test hides and shows. */
function switchableVisibility() {
  let hidden = false;
  const listeners = new Set<() => void>();
  const visibility: PageVisibility = {
    hidden: () => hidden,
    onChange: (listener) => {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
  };
  const set = (value: boolean) => {
    hidden = value;
    act(() => listeners.forEach((listener) => listener()));
  };
  return { visibility, hide: () => set(true), show: () => set(false) };
}

// The pet root's modules and figure, on a clock and host the test drives.
function mountPet(runtime: TestRuntime, visibility: PageVisibility = alwaysShown) {
  const handle: { modules?: PetModules } = {};
  // The pointer queries fail, so the click-through keeps the window as it is.
  const noAnswer = () => Promise.reject(new Error("no pointer"));
  const host = {
    getForegroundApp: async () => null,
    window: {
      cursorPosition: noAnswer,
      polledCursorPosition: noAnswer,
      outerPosition: noAnswer,
      scaleFactor: noAnswer,
      currentMonitor: noAnswer,
      primaryMonitor: noAnswer,
      isVisible: noAnswer,
      setIgnoreCursorEvents: async () => {},
    },
    listen: () => () => {},
    menu: { create: async () => 1, popup: async () => {} },
    resources: { close: async () => {} },
  };
  const cells = createPetCells();
  // No pointer sample succeeds here, so no carry starts and the window is never moved.
  const placement = {
    screenRects: async () => [],
    setWindowPosition: async () => {},
    saveCurrentPosition: async () => {},
    applyPanelState: async () => {},
    petScreenOrigin: async () => null,
    currentScreenRect: async () => null,
    movePetTo: async (origin: { x: number; y: number }) => origin,
  };
  function Pet() {
    const modules = usePetModules({
      cells,
      host,
      runtime,
      frames: runtime,
      motionFrames: runtime,
      visibility,
      placement,
    });
    handle.modules = modules;
    return <PetFigure {...NEUTRAL_FIGURE_INPUTS} {...modules.inputs} />;
  }
  act(() => render(<Pet />, container));
  const classes = () => container.querySelector(".pet")!.className;
  const step = (ms: number) => act(() => runtime.advance(ms));
  return { modules: () => handle.modules!, cells, classes, step };
}

it("the figure follows a forced poke sleep and its wake sequence", () => {
  const pet = mountPet(new TestRuntime());
  expect(pet.classes()).toBe("pet pet--idle pet--form-blob");

  // The touch reactions reach the engine through the root's forwarder cell.
  act(() => pet.cells.pokeSleepRef.current());
  expect(pet.classes()).toBe("pet pet--sleeping pet--form-blob pet--sleep-line");

  pet.step(2_500);
  expect(pet.classes()).toBe("pet pet--sleeping pet--form-blob pet--sleep-line pet--wake-left");
  pet.step(1_000);
  expect(pet.classes()).toBe("pet pet--sleeping pet--form-blob pet--sleep-line pet--wake-both");
  pet.step(350);
  expect(pet.classes()).toBe("pet pet--idle pet--form-blob");
});

it("a tap during a poke sleep bops the pet and restarts its wake sequence", () => {
  const pet = mountPet(new TestRuntime());
  act(() => pet.modules().mood.forcePokeSleep());
  pet.step(3_000);
  expect(pet.classes()).toContain("pet--wake-left");

  act(() => pet.modules().mood.pet());
  pet.step(TestRuntime.FRAME_MS);
  expect(pet.classes()).toContain("pet--bop");
  expect(pet.classes()).not.toContain("pet--wake-left");
  pet.step(3_850 - TestRuntime.FRAME_MS - 1);
  expect(pet.classes()).toContain("pet--sleeping");
  pet.step(1);
  expect(pet.classes()).toContain("pet--idle");
});

/** A primary press on the pet's body, as the figure hands it to the gesture controller. */
function pressEvent() {
  const body = container.querySelector(".pet__body")!;
  return { button: 0, pointerId: 1, clientX: 50, clientY: 60, currentTarget: body };
}

it("a tap on the body reaches the mood engine, which bops an awake pet", () => {
  const pet = mountPet(new TestRuntime());
  act(() => pet.modules().gestures.onPointerDown(pressEvent()));
  expect(pet.modules().gestures.capturingRef.current).toBe(true);
  pet.step(300);
  act(() => pet.modules().gestures.onPointerUp(pressEvent()));
  pet.step(TestRuntime.FRAME_MS);
  expect(pet.classes()).toContain("pet--bop");
  expect(pet.modules().gestures.capturingRef.current).toBe(false);
});

it.each([
  { name: "an awake pet turns affectionate", sleeping: false, after: ["HEARTS", "HAPPY"] },
  { name: "a sleeping pet is left asleep", sleeping: true, after: ["SLEEPING"] },
])("long petting: $name", ({ sleeping, after }) => {
  const runtime = new TestRuntime();
  const pet = mountPet(runtime);
  if (sleeping) act(() => pet.modules().mood.forcePokeSleep());
  act(() => pet.modules().gestures.onPointerDown(pressEvent()));
  // The long-pet check at 2,800 ms draws this and calls the handler.
  runtime.queueDraws(0);
  pet.step(2_800);
  expect(runtime.unusedDraws).toBe(0);
  expect(after).toContain(pet.modules().inputs.state);
});

it("the moods rest while the pet is hidden and drift on once it is shown", () => {
  const runtime = new TestRuntime();
  // Draws near 1 pick a mood other than the one the pet is in.
  runtime.fallbackDraw = 0.99;
  const page = switchableVisibility();
  const pet = mountPet(runtime, page.visibility);
  const statesOver = (ms: number) => {
    const seen = new Set<string>();
    for (let t = 0; t < ms; t += 1_000) {
      pet.step(1_000);
      seen.add(pet.modules().inputs.state);
    }
    return seen;
  };
  // Ten minutes on screen: the mood moves on by itself.
  expect(statesOver(600_000).size).toBeGreaterThan(1);
  const before = pet.modules().inputs.state;

  page.hide();
  expect(statesOver(600_000)).toEqual(new Set([before]));

  page.show();
  expect(statesOver(600_000).size).toBeGreaterThan(1);
});

import { render } from "preact";
import { act } from "preact/test-utils";
import { afterEach, expect, it } from "vitest";
import { TestRuntime } from "../../shared/test-runtime";
import { NEUTRAL_FIGURE_INPUTS } from "../../presentation/figure/figure-inputs";
import { PetFigure } from "../../presentation/figure/pet-figure";
import { createPetCells } from "./pet-cells";
import { usePetModules, type PetModules } from "./use-pet-modules";

const container = document.createElement("div");
document.body.append(container);
afterEach(() => act(() => render(null, container)));

// The pet root's modules and figure, on a clock and host the test drives.
function mountPet(runtime: TestRuntime) {
  const handle: { modules?: PetModules } = {};
  const host = { getForegroundApp: async () => null };
  const cells = createPetCells();
  function Pet() {
    const modules = usePetModules({ cells, host, runtime, frames: runtime });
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

import { render } from "preact";
import { act } from "preact/test-utils";
import { afterEach, beforeEach, describe, expect, it, vi, type Mock } from "vitest";
import * as layoutModel from "../layout/layout";
import { PetRoot } from "./pet-root";
import { PetRootView } from "./pet-root-view";

const container = document.createElement("div");
document.body.append(container);

// The mounted root links to the companion service; in these tests no service ever answers.
beforeEach(() => {
  vi.stubGlobal("fetch", () => new Promise<Response>(() => {}));
});

afterEach(() => {
  act(() => render(null, container));
  layoutModel.resetLayoutModelForTests();
  vi.restoreAllMocks();
  vi.unstubAllGlobals();
});

function mount() {
  act(() => render(<PetRoot />, container));
  return container.querySelector<HTMLElement>("main.mipo")!;
}

function petContainer() {
  return container.querySelector<HTMLElement>(".mipo__pet")!;
}

describe("PetRoot", () => {
  it("draws the default layout with an idle pink blob", () => {
    const main = mount();
    expect([main.style.width, main.style.height]).toEqual(["158.8px", "226px"]);
    expect(petContainer().style.transform).toBe("scale(1.05)");
    const pet = container.querySelector<HTMLElement>(".pet")!;
    expect(pet.className).toBe("pet pet--idle pet--form-blob");
    expect(pet.querySelector<HTMLElement>(".pet__body")!.style.getPropertyValue("--pet-hue")).toBe(
      "330",
    );
    expect(container.querySelector(".mipo__dismiss")).toBeNull();
  });

  it("follows scale and panel changes of the layout model", () => {
    const main = mount();
    act(() => layoutModel.applySize(1.0));
    expect([main.style.width, main.style.height]).toEqual(["152px", "216px"]);
    expect(petContainer().style.transform).toBe("scale(1)");

    act(() => layoutModel.setPanelPlacement({ open: true, side: "left" }));
    expect(main.style.width).toBe("332px");
    expect(petContainer().style.left).toBe("188px");
  });

  it("unsubscribes from the layout model when it unmounts", () => {
    const stops: Mock<() => void>[] = [];
    const recording =
      <T,>(subscribe: (callback: (value: T) => void) => () => void) =>
      (callback: (value: T) => void) => {
        const stop = vi.fn(subscribe(callback));
        stops.push(stop);
        return stop;
      };
    const { subscribeToLayoutChanges, subscribeToMetricsChanges } = layoutModel;
    vi.spyOn(layoutModel, "subscribeToMetricsChanges").mockImplementation(
      recording(subscribeToMetricsChanges),
    );
    vi.spyOn(layoutModel, "subscribeToLayoutChanges").mockImplementation(
      recording(subscribeToLayoutChanges),
    );
    mount();
    expect(stops).toHaveLength(2);
    act(() => render(null, container));
    for (const stop of stops) expect(stop).toHaveBeenCalledOnce();
  });

  it("suppresses the document's menu on a secondary click on the body", () => {
    mount();
    const event = new MouseEvent("contextmenu", { bubbles: true, cancelable: true });
    container.querySelector(".pet__body")!.dispatchEvent(event);
    expect(event.defaultPrevented).toBe(true);
  });
});

describe("PetRootView", () => {
  const layout = layoutModel.layoutFor(1.35, { open: true, side: "right" });

  it.each([false, true])("draws the dismiss layer and the panel only while open: %s", (open) => {
    const onDismiss = vi.fn();
    act(() =>
      render(
        <PetRootView
          layout={layout}
          scale={1.35}
          panelOpen={open}
          onDismissPointerDown={onDismiss}
          panel={<aside class="panel-slot" />}
        >
          <div class="figure-slot" />
        </PetRootView>,
        container,
      ),
    );
    const main = container.querySelector("main.mipo")!;
    const names = [...main.children].map((child) => child.className);
    expect(names).toEqual(open ? ["mipo__dismiss", "mipo__pet", "panel-slot"] : ["mipo__pet"]);
    const pet = petContainer();
    expect(pet.firstElementChild?.className).toBe("figure-slot");
    expect(parseFloat(pet.style.left)).toBeCloseTo(layout.petLeft, 6);
    expect(parseFloat(pet.style.top)).toBeCloseTo(layout.petTop, 6);
    expect(pet.style.transform).toBe("scale(1.35)");
    expect(pet.style.transformOrigin).toBe("59px 78px");
    if (open) {
      const dismiss = main.querySelector(".mipo__dismiss")!;
      expect(dismiss.getAttribute("aria-hidden")).toBe("true");
      expect(dismiss.hasAttribute("data-mipo-dismiss")).toBe(true);
      dismiss.dispatchEvent(new Event("pointerdown", { bubbles: true }));
      expect(onDismiss).toHaveBeenCalledOnce();
    }
  });
});

import { render } from "preact";
import { afterEach, describe, expect, it, vi } from "vitest";
import { NEUTRAL_FIGURE_INPUTS, type FigureInputs } from "./figure-inputs";
import { PetFigure, type FigureHandlers } from "./pet-figure";

const container = document.createElement("div");
document.body.append(container);

function draw(inputs: Partial<FigureInputs> = {}, handlers: FigureHandlers = {}) {
  render(<PetFigure {...NEUTRAL_FIGURE_INPUTS} {...inputs} {...handlers} />, container);
  return container.firstElementChild as HTMLElement;
}

/** The layer tree as class names, children indented, with markers and aria-hidden flagged. */
function outline(element: Element, depth = 0): string[] {
  const flags = [
    element.hasAttribute("data-pet-hit") ? " [hit]" : "",
    element.hasAttribute("data-pet-pass") ? " [pass]" : "",
    element.getAttribute("aria-hidden") === "true" ? " [hidden]" : "",
  ].join("");
  const name = element.getAttribute("class") ?? element.tagName.toLowerCase();
  const line = `${"  ".repeat(depth)}${name}${flags}${element.children.length ? "" : ` ${element.textContent}`}`;
  return [line.trimEnd(), ...[...element.children].flatMap((child) => outline(child, depth + 1))];
}

afterEach(() => render(null, container));

describe("PetFigure", () => {
  it("draws the layer tree in order with its markers and label", () => {
    const root = draw({ state: "LOOK_AROUND" });
    expect(root.getAttribute("role")).toBe("img");
    expect(root.getAttribute("aria-label")).toBe("Zindra Mipo companion \u2014 LOOK_AROUND");
    expect(outline(root).slice(1)).toEqual([
      "  pet__glow [hidden]",
      "  pet__figure",
      "    pet__legs [hidden]",
      "      pet__leg pet__leg--left",
      "      pet__leg pet__leg--right",
      "    pet__arm pet__arm--back pet__arm--left [hidden]",
      "    pet__arm pet__arm--back pet__arm--right [hidden]",
      "    pet__body [hit]",
      "      pet__tip",
      "        pet__zzz [pass] [hidden]",
      "          span z",
      "          span z",
      "          span z",
      "        pet__hearts [pass] [hidden]",
      "          span \u2665",
      "          span \u2665",
      "          span \u2665",
      "        pet__sparkles [pass] [hidden]",
      "          span",
      "          span",
      "          span",
      "          span",
      "        pet__steam [pass] [hidden]",
      "          span",
      "          span",
      "          span",
      "      pet__eyes",
      "        pet__eye pet__eye--left [hidden]",
      "          pet__pupil",
      "        pet__eye pet__eye--right [hidden]",
      "          pet__pupil",
      "      pet__blushes",
      "        pet__blush pet__blush--left [hidden]",
      "        pet__blush pet__blush--right [hidden]",
      "    pet__arm pet__arm--front pet__arm--left [hidden]",
      "    pet__arm pet__arm--front pet__arm--right [hidden]",
      "  pet__shadow [pass] [hidden]",
    ]);
  });

  it("sets the view variables and the inline geometry on their layers", () => {
    const root = draw({ hue: 200, lean: { ...NEUTRAL_FIGURE_INPUTS.lean, shiftX: 4, roll: 1 } });
    expect(root.className).toBe("pet pet--idle pet--form-blob");
    // The hue goes to each layer that paints with it, and the root hands none down.
    const painting = root.querySelectorAll<HTMLElement>(
      ".pet__glow, .pet__leg, .pet__arm, .pet__body",
    );
    expect([...painting].map((layer) => layer.style.getPropertyValue("--pet-hue"))).toEqual(
      Array<string>(8).fill("200"),
    );
    expect(root.style.getPropertyValue("--pet-hue")).toBe("");
    expect(root.style.getPropertyValue("--annoy-t")).toBe("0");
    const eyes = root.querySelector<HTMLElement>(".pet__eyes")!;
    expect(eyes.style.transform).toBe("translate(4px, 0px)");
    const left = root.querySelector<HTMLElement>(".pet__eye--left")!;
    expect([left.style.top, left.style.left]).toEqual(["36px", "23px"]);
    const right = root.querySelector<HTMLElement>(".pet__eye--right")!;
    expect([right.style.top, right.style.right]).toEqual(["38px", "23px"]);
    expect(root.querySelector<HTMLElement>(".pet__tip")!.style.transition).toBe(
      "transform 0.35s ease",
    );
  });

  it("gives the five handlers to the body only", () => {
    const handlers = {
      onPointerDown: vi.fn(),
      onPointerMove: vi.fn(),
      onPointerUp: vi.fn(),
      onPointerCancel: vi.fn(),
      onContextMenu: vi.fn(),
    };
    const root = draw({}, handlers);
    const events = ["pointerdown", "pointermove", "pointerup", "pointercancel", "contextmenu"];
    for (const element of [
      root,
      root.querySelector(".pet__shadow")!,
      root.querySelector(".pet__pupil")!,
    ]) {
      for (const type of events) element.dispatchEvent(new Event(type, { bubbles: true }));
    }
    // Only the pupil lies inside the body; its events bubble to the body's handlers.
    for (const handler of Object.values(handlers)) expect(handler).toHaveBeenCalledTimes(1);
  });

  it("keeps the app icon layer while one application replaces another", () => {
    const first = { name: "Editor", iconDataUrl: "data:image/png;base64,AAAA" };
    const second = { name: "Browser", iconDataUrl: "data:image/png;base64,BBBB" };
    expect(draw().querySelector(".pet__app-icon-wrap")).toBeNull();

    const wrap = draw({ foregroundApp: first }).querySelector(".pet__app-icon-wrap")!;
    const icon = wrap.querySelector("img")!;
    expect(wrap.previousElementSibling?.className).toBe("pet__tip");
    expect(icon.className).toBe("pet__app-icon");
    expect(icon.getAttribute("alt")).toBe("");
    expect(icon.hasAttribute("data-pet-pass")).toBe(true);

    const root = draw({ foregroundApp: second });
    expect(root.querySelector(".pet__app-icon-wrap")).toBe(wrap);
    expect(root.querySelector("img")).toBe(icon);
    expect(icon.getAttribute("src")).toBe(second.iconDataUrl);

    expect(draw().querySelector(".pet__app-icon-wrap")).toBeNull();
    expect(draw({ foregroundApp: first }).querySelector(".pet__app-icon-wrap")).not.toBe(wrap);
  });
});

import { render } from "preact";
import { act } from "preact/test-utils";
import { describe, expect, it } from "vitest";
import type { Point } from "../../host/host-types";
import { TestRuntime } from "../../shared/test-runtime";
import {
  ClickThrough,
  POLL_MS,
  type ClickThroughHost,
  type HitTestDocument,
} from "./click-through";
import { useClickThrough } from "./use-click-through";

// A pet window's document in miniature: the markers sit where the pet root and figure put them.
document.body.innerHTML = `
  <main id="root">
    <div id="dismiss" data-mipo-dismiss=""></div>
    <div id="body" data-pet-hit=""><div id="eyes"></div><div id="zzz" data-pet-pass=""><span id="z"></span></div></div>
    <div id="shadow" data-pet-pass=""></div>
    <div id="panel" data-pet-hit=""><button id="button"></button></div>
  </main>`;
const el = (id: string) => document.getElementById(id)!;

const VIEWPORT = { width: 159, height: 226 };

/** Answers the three pointer queries now or when the test lets them; records what it is sent. */
class FakeHost implements ClickThroughHost {
  cursor: unknown = { x: 150, y: 150 };
  position: unknown = { x: 100, y: 100 };
  factor: unknown = 1;
  failing = false;
  holding = false;
  failSet = false;
  cursorQueries = 0;
  readonly sent: boolean[] = [];
  private readonly held: (() => void)[] = [];

  readonly window = {
    cursorPosition: () => {
      this.cursorQueries += 1;
      return this.answer(() => this.cursor as Point);
    },
    outerPosition: () => this.answer(() => this.position as Point),
    scaleFactor: () => this.answer(() => this.factor as number),
    setIgnoreCursorEvents: (value: boolean) => {
      this.sent.push(value);
      return this.failSet ? Promise.reject(new Error("refused")) : Promise.resolve();
    },
  };

  /** Lets every held query answer with what the host holds now. */
  release(): void {
    this.holding = false;
    this.held.splice(0).forEach((answer) => answer());
  }

  private answer<T>(value: () => T): Promise<T> {
    return new Promise((resolve, reject) => {
      const settle = () => (this.failing ? reject(new Error("no answer")) : resolve(value()));
      if (this.holding) this.held.push(settle);
      else settle();
    });
  }
}

async function settle(): Promise<void> {
  for (let i = 0; i < 10; i++) await Promise.resolve();
}

function setup() {
  const runtime = new TestRuntime();
  const host = new FakeHost();
  const cells = {
    capturingRef: { current: false },
    // Whatever the cell held before, the start clears it.
    overPetRef: { current: true },
    panelOpenRef: { current: false },
  };
  const asked: Point[] = [];
  let under: Element | null = null;
  const hitTest: HitTestDocument = {
    viewport: () => VIEWPORT,
    elementAt: (x, y) => {
      asked.push({ x, y });
      return under;
    },
  };
  const module = new ClickThrough({ ...cells, host, runtime, hitTest });
  module.mount();
  return {
    runtime,
    host,
    cells,
    asked,
    module,
    /** Puts `element` under the pointer from the next poll on. */
    pointerOver(element: Element | null) {
      under = element;
    },
    /** Advances the clock, letting each poll that falls due answer before the next one. */
    async step(ms: number) {
      for (let left = ms; left > 0; left -= POLL_MS) {
        runtime.advance(Math.min(left, POLL_MS));
        await settle();
      }
    },
    /** Whether the window ignores cursor events now, by the last value sent. */
    ignoring: () => host.sent.at(-1),
  };
}

describe("click-through", () => {
  it("starts ignoring, and polls first 50 ms after the start", async () => {
    const fresh = setup();
    expect(fresh.host.sent).toEqual([true]);
    expect(fresh.cells.overPetRef.current).toBe(false);
    fresh.pointerOver(el("body"));
    await fresh.step(49);
    expect(fresh.host.cursorQueries).toBe(0);
    await fresh.step(1);
    expect(fresh.host.cursorQueries).toBe(1);
    expect(fresh.host.sent).toEqual([true, false]);
    expect(fresh.cells.overPetRef.current).toBe(true);
    await fresh.step(50);
    expect(fresh.host.cursorQueries).toBe(2);
  });

  it.each([
    ["the body", "body", false, true],
    ["an element inside the body", "eyes", false, true],
    ["a pass-through decoration inside the body", "z", true, false],
    ["the shadow", "shadow", true, false],
    ["the document's root", "root", true, false],
    ["nothing", null, true, false],
  ])("with the panel closed, over %s", async (_name, id, ignoring, over) => {
    const pet = setup();
    // From a window that takes events, long enough after the change for any switch.
    pet.pointerOver(el("body"));
    await pet.step(50);
    pet.pointerOver(id === null ? null : el(id));
    await pet.step(100);
    expect(pet.ignoring()).toBe(ignoring);
    expect(pet.cells.overPetRef.current).toBe(over);
  });

  it("looks up the window-local point in logical pixels", async () => {
    const pet = setup();
    pet.host.factor = 2;
    pet.host.position = { x: 300, y: 100 };
    pet.host.cursor = { x: 500, y: 400 };
    await pet.step(50);
    expect(pet.asked).toEqual([{ x: 100, y: 150 }]);
  });

  it.each([
    ["the right edge", { x: 159, y: 10 }, true],
    ["the bottom edge", { x: 10, y: 226 }, true],
    ["just beyond the right edge", { x: 159.5, y: 10 }, false],
    ["just beyond the bottom edge", { x: 10, y: 226.5 }, false],
    ["left of the window", { x: -0.5, y: 10 }, false],
    ["above the window", { x: 10, y: -0.5 }, false],
  ])("a point on %s is inside the viewport: %s", async (_name, local, inside) => {
    const pet = setup();
    pet.pointerOver(el("body"));
    pet.host.cursor = { x: 100 + local.x, y: 100 + local.y };
    await pet.step(50);
    expect(pet.asked.length).toBe(inside ? 1 : 0);
    expect(pet.cells.overPetRef.current).toBe(inside);
    expect(pet.ignoring()).toBe(!inside);
  });

  it("holds a switch to ignoring until 80 ms after the last change, but never delays taking", async () => {
    const pet = setup();
    // The first poll finds the body, 50 ms after the start: taking is never held back.
    pet.pointerOver(el("body"));
    await pet.step(50);
    expect(pet.host.sent).toEqual([true, false]);
    // The pointer leaves 50 ms after the switch: refused, and made at the next poll.
    pet.pointerOver(null);
    await pet.step(50);
    expect(pet.host.sent).toEqual([true, false]);
    expect(pet.cells.overPetRef.current).toBe(false);
    await pet.step(50);
    expect(pet.host.sent).toEqual([true, false, true]);
    // Back over the body 50 ms later: taking again at once.
    pet.pointerOver(el("body"));
    await pet.step(50);
    expect(pet.host.sent).toEqual([true, false, true, false]);
  });

  it("sends a value only when it differs from the applied one", async () => {
    const pet = setup();
    await pet.step(500);
    expect(pet.host.sent).toEqual([true]);
    pet.pointerOver(el("body"));
    await pet.step(500);
    expect(pet.host.sent).toEqual([true, false]);
  });

  it.each([
    ["the dismiss layer", "dismiss", false],
    ["the panel", "button", true],
    ["the body", "eyes", true],
    ["a pass-through decoration", "shadow", false],
    ["nothing", null, false],
  ])("with the panel open, over %s, the window takes events", async (_name, id, over) => {
    const pet = setup();
    pet.cells.panelOpenRef.current = true;
    pet.pointerOver(id === null ? null : el(id));
    await pet.step(50);
    expect(pet.ignoring()).toBe(false);
    expect(pet.cells.overPetRef.current).toBe(over);
  });

  it("with the panel open and the pointer outside the window, the window takes events", async () => {
    const pet = setup();
    pet.cells.panelOpenRef.current = true;
    pet.host.cursor = { x: 5, y: 5 };
    await pet.step(50);
    expect(pet.ignoring()).toBe(false);
    expect(pet.cells.overPetRef.current).toBe(false);
    // Closed again, the first poll 80 ms after the switch lets clicks through.
    pet.cells.panelOpenRef.current = false;
    await pet.step(50);
    expect(pet.ignoring()).toBe(false);
    await pet.step(50);
    expect(pet.ignoring()).toBe(true);
  });

  it("makes no queries while the pointer is captured, and takes events", async () => {
    const pet = setup();
    pet.cells.capturingRef.current = true;
    await pet.step(500);
    expect(pet.host.cursorQueries).toBe(0);
    expect(pet.host.sent).toEqual([true, false]);
    expect(pet.cells.overPetRef.current).toBe(true);
  });

  it("drops a hit test whose answer comes after a capture began", async () => {
    const pet = setup();
    pet.pointerOver(el("body"));
    await pet.step(150);
    pet.pointerOver(null);
    pet.host.holding = true;
    await pet.step(50);
    pet.cells.capturingRef.current = true;
    pet.host.release();
    await settle();
    expect(pet.host.sent).toEqual([true, false]);
    expect(pet.cells.overPetRef.current).toBe(true);
  });

  it.each([
    ["fail", (host: FakeHost) => (host.failing = true)],
    ["answer a scale factor of 0", (host: FakeHost) => (host.factor = 0)],
    ["answer a NaN cursor", (host: FakeHost) => (host.cursor = { x: NaN, y: 0 })],
  ])("keeps its state while the queries %s", async (_name, breakHost) => {
    const pet = setup();
    pet.pointerOver(el("body"));
    await pet.step(50);
    pet.pointerOver(null);
    breakHost(pet.host);
    await pet.step(500);
    expect(pet.host.sent).toEqual([true, false]);
    expect(pet.cells.overPetRef.current).toBe(true);
    expect(pet.asked).toHaveLength(1);
  });

  it("does not retry a failed switch until the wanted value changes", async () => {
    const pet = setup();
    pet.host.failSet = true;
    pet.pointerOver(el("body"));
    await pet.step(500);
    expect(pet.host.sent).toEqual([true, false]);
    pet.pointerOver(null);
    await pet.step(50);
    expect(pet.host.sent).toEqual([true, false, true]);
  });

  it("keeps at most one poll waiting for the host", async () => {
    const pet = setup();
    pet.host.holding = true;
    await pet.step(500);
    expect(pet.host.cursorQueries).toBe(1);
    pet.pointerOver(el("body"));
    pet.host.release();
    await settle();
    expect(pet.ignoring()).toBe(false);
    await pet.step(50);
    expect(pet.host.cursorQueries).toBe(2);
  });

  it("leaves the window taking events when torn down, and ignores later answers", async () => {
    const pet = setup();
    pet.pointerOver(el("body"));
    pet.host.holding = true;
    await pet.step(50);
    pet.module.unmount();
    expect(pet.host.sent).toEqual([true, false]);
    expect(pet.cells.overPetRef.current).toBe(false);
    expect(pet.runtime.pendingTimers).toBe(0);
    pet.host.release();
    await settle();
    expect(pet.host.sent).toEqual([true, false]);
    expect(pet.cells.overPetRef.current).toBe(false);
  });
});

describe("useClickThrough", () => {
  it("runs while its view is mounted and leaves the window taking events", async () => {
    const runtime = new TestRuntime();
    const host = new FakeHost();
    const cells = {
      capturingRef: { current: true },
      overPetRef: { current: false },
      panelOpenRef: { current: false },
    };
    const hitTest: HitTestDocument = { viewport: () => VIEWPORT, elementAt: () => null };
    function View() {
      useClickThrough({ ...cells, host, runtime, hitTest });
      return null;
    }
    const container = document.createElement("div");
    act(() => render(<View />, container));
    expect(host.sent).toEqual([true]);
    act(() => runtime.advance(50));
    expect(cells.overPetRef.current).toBe(true);
    act(() => render(null, container));
    expect(host.sent).toEqual([true, false, false]);
    expect(runtime.pendingTimers).toBe(0);
  });
});

import { afterEach, describe, expect, it, vi } from "vitest";
import {
  applySize,
  clampSize,
  currentLayout,
  currentMetrics,
  facePointOf,
  layoutFor,
  petOffset,
  petOriginOf,
  requestedSize,
  resetLayoutModelForTests,
  screenPointOf,
  setPanelPlacement,
  setScale,
  subscribeToLayoutChanges,
  subscribeToMetricsChanges,
  windowPositionOf,
  type PanelPlacement,
  type WindowLayout,
} from "./layout";
import type { Point } from "../../host/host-types";

const closed: PanelPlacement = { open: false };
const right: PanelPlacement = { open: true, side: "right" };
const left: PanelPlacement = { open: true, side: "left" };

function expectLayout(actual: WindowLayout, expected: Partial<WindowLayout>) {
  for (const [key, value] of Object.entries(expected)) {
    const field = key as keyof WindowLayout;
    if (typeof value === "number") expect(actual[field], field).toBeCloseTo(value, 9);
    else expect(actual[field], field).toBe(value);
  }
}

afterEach(() => resetLayoutModelForTests());

describe("layoutFor", () => {
  it.each<[number, PanelPlacement, Partial<WindowLayout>]>([
    [1.0, closed, { width: 152, height: 216, petLeft: 8, petTop: 8, panelLeft: 0, panelTop: 0 }],
    [1.0, right, { width: 332, height: 208, petLeft: 8, panelLeft: 156, panelTop: 16 }],
    [1.0, left, { width: 332, height: 208, petLeft: 188, panelLeft: 8, panelTop: 16 }],
    [1.05, closed, { width: 158.8, height: 226, petLeft: 10.95, petTop: 11.9 }],
    [1.35, closed, { width: 199.6, height: 286, petLeft: 28.65, petTop: 35.3 }],
    [1.35, right, { width: 379.6, height: 278 }],
    [0.85, closed, { width: 131.6, height: 186, petLeft: -0.85, petTop: -3.7 }],
    // A small pet is shorter than the panel, which then sets the open height.
    [0.5, right, { width: 264, height: 120 }],
  ])("scale %s, %j", (scale, placement, expected) => {
    expectLayout(layoutFor(scale, placement), expected);
  });

  it.each([0.85, 1.0, 1.05, 1.35])(
    "keeps the visible corner of the pet box in place at scale %s",
    (scale) => {
      for (const [placement, corner] of [
        [closed, 8],
        [right, 8],
        [left, 188],
      ] as const) {
        const layout = layoutFor(scale, placement);
        // The box is scaled about the face centre (59, 78) of its unscaled placement.
        expect(layout.petLeft + 59 - 59 * scale).toBeCloseTo(corner, 9);
        expect(layout.petTop + 78 - 78 * scale).toBeCloseTo(8, 9);
        expect(layout.panelSide).toBe(placement.open ? placement.side : null);
      }
    },
  );
});

describe("clampSize", () => {
  it.each([
    [1.2, 1.2],
    [0.5, 0.85],
    [2.0, 1.35],
    [NaN, 1.1],
    [Infinity, 1.1],
    [-Infinity, 1.1],
  ])("gives %s at the current size 1.1 as %s", (size, clamped) => {
    expect(clampSize(size, 1.1)).toBe(clamped);
  });
});

describe("layout model state", () => {
  it("starts at the default scale with the panel closed", () => {
    expect(currentMetrics()).toEqual({ scale: 1.05 });
    expect(requestedSize()).toBe(1.05);
    expectLayout(currentLayout(), { width: 158.8, height: 226, petLeft: 10.95, petTop: 11.9 });
  });

  it.each([
    // size applied, scale before, resulting scale, requested size, notified
    [2.0, 1.05, 1.35, 1.35, true],
    [0.5, 1.05, 0.85, 0.85, true],
    [1.2, 1.05, 1.2, 1.2, true],
    [1.0004, 1.0, 1.0, 1.0004, false],
    [1.0, 1.0009, 1.0009, 1.0, false],
  ])("apply-size %s at scale %s", (size, before, scale, requested, notified) => {
    setScale(before);
    const metricsSeen = vi.fn();
    const layoutSeen = vi.fn();
    subscribeToMetricsChanges(metricsSeen);
    subscribeToLayoutChanges(layoutSeen);

    applySize(size);

    expect(currentMetrics().scale).toBe(scale);
    expect(requestedSize()).toBe(requested);
    expect(metricsSeen).toHaveBeenCalledTimes(notified ? 1 : 0);
    expect(layoutSeen).toHaveBeenCalledTimes(notified ? 1 : 0);
    expect(currentLayout()).toEqual(layoutFor(scale, { open: false }));
    expect(document.documentElement.style.getPropertyValue("--mipo-scale")).toBe(String(scale));
    if (notified) {
      expect(metricsSeen).toHaveBeenCalledWith({ scale });
      expect(layoutSeen).toHaveBeenCalledWith(currentLayout());
    }
  });

  it("stores metrics before notifying, and metrics subscribers before layout subscribers", () => {
    const seen: string[] = [];
    subscribeToLayoutChanges((layout) => seen.push(`layout ${layout.width}`));
    subscribeToMetricsChanges((metrics) =>
      seen.push(`metrics ${metrics.scale} ${currentMetrics().scale} ${currentLayout().width}`),
    );
    subscribeToMetricsChanges(() => seen.push("second metrics"));

    setScale(1.0);

    expect(seen).toEqual(["metrics 1 1 152", "second metrics", "layout 152"]);
  });

  it.each<[number, PanelPlacement]>([
    [1.35, closed],
    [0.85, left],
  ])(
    "tells metrics subscribers of scale %s only once the layout matches it",
    (scale, placement) => {
      setPanelPlacement(placement);
      const windowPosition = { x: 400, y: 300 };
      const seen: { offset: Point; corner: Point }[] = [];
      subscribeToMetricsChanges(() => {
        const offset = petOffset();
        seen.push({ offset, corner: screenPointOf(windowPosition, { x: offset.x, y: offset.y }) });
      });

      setScale(scale);

      const expected = layoutFor(scale, placement);
      expect(seen).toHaveLength(1);
      expect(seen[0]!.offset).toEqual({ x: expected.petLeft, y: expected.petTop });
      // The unscaled box's corner lands on the visible corner only with matching scale and offset.
      expect(seen[0]!.corner.x).toBeCloseTo(400 + (placement.open ? 188 : 8), 9);
      expect(seen[0]!.corner.y).toBeCloseTo(308, 9);
    },
  );

  it.each([NaN, Infinity, -Infinity])("leaves everything as it was for the size %s", (size) => {
    setScale(1.2);
    const before = { metrics: currentMetrics(), layout: currentLayout() };
    const seen = vi.fn();
    subscribeToMetricsChanges(seen);
    subscribeToLayoutChanges(seen);

    applySize(size);
    setScale(size);

    expect(currentMetrics()).toEqual(before.metrics);
    expect(currentLayout()).toEqual(before.layout);
    expect(requestedSize()).toBe(1.05);
    expect(seen).not.toHaveBeenCalled();
    expect(document.documentElement.style.getPropertyValue("--mipo-scale")).toBe("1.2");
  });

  it("stops notifying after unsubscribing, also a callback subscribed twice", () => {
    const callback = vi.fn();
    const first = subscribeToLayoutChanges(callback);
    subscribeToLayoutChanges(callback);
    first();
    setPanelPlacement(right);
    expect(callback).toHaveBeenCalledTimes(1);
  });

  it("relays out for the panel at the current scale", () => {
    setScale(1.0);
    const layoutSeen = vi.fn();
    subscribeToLayoutChanges(layoutSeen);

    setPanelPlacement(left);
    expect(layoutSeen).toHaveBeenLastCalledWith(layoutFor(1.0, left));
    setScale(1.35);
    expect(currentLayout()).toEqual(layoutFor(1.35, left));
    setPanelPlacement(closed);
    expect(currentLayout()).toEqual(layoutFor(1.35, closed));
    expect(layoutSeen).toHaveBeenCalledTimes(3);
  });
});

describe("window geometry", () => {
  it.each<[number, PanelPlacement]>([
    [1.0, closed],
    [1.05, right],
    [1.35, left],
    [0.85, closed],
  ])("converts between window positions and pet origins at scale %s, %j", (scale, placement) => {
    setScale(scale);
    setPanelPlacement(placement);
    const windowPosition = { x: 400, y: 300 };
    const { x: petLeft, y: petTop } = petOffset();

    const origin = petOriginOf(windowPosition);
    expect(origin).toEqual({ x: 400 + petLeft, y: 300 + petTop });
    expect(windowPositionOf(origin)).toEqual(windowPosition);
    // The face centre always lies 59, 78 from the pet origin.
    const face = facePointOf(windowPosition);
    expect(face.x - origin.x).toBeCloseTo(59, 9);
    expect(face.y - origin.y).toBeCloseTo(78, 9);
    expect(screenPointOf(windowPosition, { x: petLeft + 59, y: petTop + 78 })).toEqual(face);
    // The unscaled box's corner appears at the visible corner of the scaled box.
    const corner = screenPointOf(windowPosition, { x: petLeft, y: petTop });
    expect(corner.x).toBeCloseTo(400 + (placement.open && placement.side === "left" ? 188 : 8), 9);
    expect(corner.y).toBeCloseTo(308, 9);
  });

  it("keeps the pet origin of a pet that stays put when the panel opens on the left", () => {
    setScale(1.0);
    const origin = petOriginOf({ x: 500, y: 200 });
    setPanelPlacement(left);
    expect(windowPositionOf(origin)).toEqual({ x: 320, y: 200 });
  });
});

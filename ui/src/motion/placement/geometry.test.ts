import { afterEach, describe, expect, it } from "vitest";
import {
  applySize,
  facePointOf,
  resetLayoutModelForTests,
  setPanelPlacement,
  windowPositionOf,
  type PanelPlacement,
} from "../../behaviour/layout/layout";
import type { Monitor, Point } from "../../host/host-types";
import {
  clampInto,
  clampToScreens,
  defaultPlace,
  hitBoxOf,
  monitorChoice,
  mostlyOnScreen,
  overlapArea,
  pointInRect,
  positionBoundsOf,
  screenRectOf,
  usableMonitor,
  type ScreenRect,
} from "./geometry";

const FULL_HD: ScreenRect = { x: 0, y: 0, w: 1920, h: 1080 };

afterEach(() => {
  resetLayoutModelForTests();
});

/** At scale 1 with the panel closed the hit box spans x + 10 to x + 124 and y + 34 to y + 170. */
function atScaleOne() {
  applySize(1);
}

describe("hit box", () => {
  it("spans x 10 to 124 and y 34 to 170 at (0, 0), scale 1, panel closed", () => {
    atScaleOne();
    expect(hitBoxOf({ x: 0, y: 0 })).toEqual({ x: 10, y: 34, w: 114, h: 136, cx: 67, cy: 102 });
  });

  const placements: PanelPlacement[] = [
    { open: false },
    { open: true, side: "right" },
    { open: true, side: "left" },
  ];
  const cases = [0.85, 1, 1.05, 1.35].flatMap((scale) =>
    placements.map((placement) => ({ scale, placement })),
  );
  it.each(cases)(
    "lies 57 s either side of the face, 52 s above and 84 s below it: $scale, $placement",
    ({ scale, placement }) => {
      applySize(scale);
      setPanelPlacement(placement);
      const at = { x: 300, y: 200 };
      const face = facePointOf(at);
      const box = hitBoxOf(at);
      expect(box.x).toBeCloseTo(face.x - 57 * scale, 9);
      expect(box.x + box.w).toBeCloseTo(face.x + 57 * scale, 9);
      expect(box.y).toBeCloseTo(face.y - 52 * scale, 9);
      expect(box.y + box.h).toBeCloseTo(face.y + 84 * scale, 9);
      expect(box.cx).toBeCloseTo(face.x, 9);
      expect(box.cy).toBeCloseTo(face.y + 16 * scale, 9);
    },
  );
});

describe("position bounds and clamping", () => {
  it("keeps the whole hit box inside the rectangle", () => {
    atScaleOne();
    expect(positionBoundsOf({ x: 100, y: -50, w: 1920, h: 1080 })).toEqual({
      minX: 90,
      maxX: 1896,
      minY: -84,
      maxY: 860,
    });
  });

  it.each<[string, Point, Point]>([
    ["inside stays", { x: 500, y: 400 }, { x: 500, y: 400 }],
    ["past the top left", { x: -400, y: -400 }, { x: -10, y: -34 }],
    ["past the bottom right", { x: 5000, y: 5000 }, { x: 1796, y: 910 }],
    ["past one edge only", { x: 700, y: 2000 }, { x: 700, y: 910 }],
  ])("clamps into a screen: %s", (_, position, clamped) => {
    atScaleOne();
    expect(clampInto(position, FULL_HD)).toEqual(clamped);
  });

  it("lets the far edges win on a screen smaller than the hit box", () => {
    atScaleOne();
    // 100 x 100 is smaller than the 114 x 136 hit box: min -10 / -34 lies above max -24 / -70.
    expect(clampInto({ x: 0, y: 0 }, { x: 0, y: 0, w: 100, h: 100 })).toEqual({ x: -24, y: -70 });
  });

  it("accepts any position when there is no screen", () => {
    expect(clampToScreens({ x: -9000, y: 9000 }, [])).toEqual({ x: -9000, y: 9000 });
  });
});

describe("rectangles", () => {
  it.each<[Point, boolean]>([
    [{ x: 0, y: 0 }, true],
    [{ x: 1919.5, y: 1079.5 }, true],
    [{ x: 1920, y: 500 }, false],
    [{ x: 500, y: 1080 }, false],
    [{ x: -0.5, y: 500 }, false],
  ])("point-in-rectangle excludes the right and bottom edges: %o → %s", (point, inside) => {
    expect(pointInRect(FULL_HD, point)).toBe(inside);
  });

  it.each<[string, Point, number]>([
    ["fully inside", { x: 100, y: 100 }, 114 * 136],
    ["20 wide past the right edge", { x: 1816, y: 100 }, 94 * 136],
    ["touching the right edge from outside", { x: 1910, y: 100 }, 0],
    ["far away", { x: 5000, y: 5000 }, 0],
  ])("overlap area: %s", (_, position, area) => {
    atScaleOne();
    expect(overlapArea(FULL_HD, position)).toBeCloseTo(area, 6);
  });

  it("divides every monitor by the pet window's one scale factor", () => {
    const monitor = {
      name: "other",
      position: { x: 3840, y: -200 },
      size: { width: 2560, height: 1440 },
      scaleFactor: 1,
    };
    expect(screenRectOf(monitor, 2)).toEqual({ x: 1920, y: -100, w: 1280, h: 720 });
  });
});

describe("mostly on screen", () => {
  // The hit box is 114 wide at scale 1 and starts 10 right of the window position.
  const sticking = (fractionOn: number) => ({ x: 1920 - 114 * fractionOn - 10, y: 300 });

  it.each([
    [1, true],
    [0.6, true],
    [0.5, true],
    [0.4, false],
    [0, false],
  ])("with %s of the hit box on the screen: %s", (fraction, expected) => {
    atScaleOne();
    expect(mostlyOnScreen(sticking(fraction), [FULL_HD])).toBe(expected);
  });

  it("counts each screen on its own, not their sum", () => {
    atScaleOne();
    const left: ScreenRect = { x: 0, y: 0, w: 1000, h: 1080 };
    const right: ScreenRect = { x: 1000, y: 0, w: 1000, h: 1080 };
    // Straddling the seam, half on each screen. Raised by a tenth of its height, each screen
    // holds 45 %: 90 % in all, but no screen holds half.
    const straddling = { x: 1000 - 57 - 10, y: 300 };
    const highAbove = { ...straddling, y: -34 - 136 * 0.1 };
    expect(mostlyOnScreen(straddling, [left, right])).toBe(true);
    expect(mostlyOnScreen(highAbove, [left, right])).toBe(false);
  });

  it("is never true without a screen", () => {
    expect(mostlyOnScreen({ x: 100, y: 100 }, [])).toBe(false);
  });
});

describe("monitor choice", () => {
  const named = (name: string, rect: ScreenRect) => ({ name, rect });
  const left = named("left", { x: 0, y: 0, w: 1920, h: 1080 });
  const right = named("right", { x: 1920, y: 0, w: 1920, h: 1080 });
  // Side by side with the left one, but reaching far up, so that its centre is far away.
  const tallRight = named("tall right", { x: 1920, y: -2000, w: 1920, h: 2300 });

  // Window positions for a hit box whose top-left corner is at (x, y), at scale 1.
  const boxAt = (x: number, y: number) => ({ x: x - 10, y: y - 34 });

  it.each([
    ["the screen under the centre", [left, right], boxAt(1850, 500), "left"],
    ["the screen under the centre, listed second", [left, right], boxAt(1880, 500), "right"],
    // Centre (1987, 363) lies on neither; the right screen's centre is the farther one.
    [
      "a sliver of overlap beats a nearer centre",
      [left, tallRight],
      boxAt(1930, 295),
      "tall right",
    ],
    ["the larger overlap, listed second", [right, left], boxAt(1850, 1070), "left"],
    ["touching none: the nearer centre", [left, right], boxAt(2500, 1500), "right"],
    ["touching none: the nearer centre, left", [right, left], boxAt(-400, 200), "left"],
    ["touching none, equally near: the first", [right, left], boxAt(1863, 2000), "right"],
  ])("picks %s", (_, screens, position, expected) => {
    atScaleOne();
    const chosen = monitorChoice(
      position,
      screens.map((screen) => screen.rect),
    );
    expect(screens.find((screen) => screen.rect === chosen)?.name).toBe(expected);
  });

  it("has no choice among no screens", () => {
    expect(monitorChoice({ x: 0, y: 0 }, [])).toBeNull();
  });

  it("clamps into the chosen screen", () => {
    atScaleOne();
    // Overlapping the tall right screen by a sliver: pulled up into it, not into the left one.
    const position = boxAt(1930, 295);
    expect(clampToScreens(position, [left.rect, tallRight.rect])).toEqual({
      x: position.x,
      y: 300 - 170,
    });
  });
});

describe("default place", () => {
  it("puts the hit box into the bottom-right corner of a 1920 x 1080 screen at scale 1", () => {
    atScaleOne();
    const origin = defaultPlace(FULL_HD);
    expect(origin).toEqual({ x: 1804, y: 918 });
    expect(windowPositionOf(origin)).toEqual({ x: 1796, y: 910 });
  });

  it.each([0.85, 1.05, 1.35])("touches the right and bottom edges at scale %s", (scale) => {
    applySize(scale);
    const screen = { x: -1280, y: 200, w: 1280, h: 1024 };
    const box = hitBoxOf(windowPositionOf(defaultPlace(screen)));
    expect(box.x + box.w).toBeCloseTo(0, 9);
    expect(box.y + box.h).toBeCloseTo(1224, 9);
  });
});

describe("usable monitors", () => {
  const good = {
    name: "a",
    position: { x: 0, y: 0 },
    size: { width: 800, height: 600 },
    scaleFactor: 1,
  };
  it.each<[string, unknown, boolean]>([
    ["a sound monitor", good, true],
    ["null", null, false],
    ["a NaN position", { ...good, position: { x: NaN, y: 0 } }, false],
    ["a size of 0", { ...good, size: { width: 0, height: 600 } }, false],
    ["a negative size", { ...good, size: { width: 800, height: -1 } }, false],
    ["a monitor beyond any desktop", { ...good, position: { x: 1e12, y: 0 } }, false],
    ["no size at all", { name: "a", position: { x: 0, y: 0 }, scaleFactor: 1 }, false],
  ])("%s", (_name, monitor, usable) => {
    expect(usableMonitor(monitor as Monitor)).toBe(usable);
  });
});

import { describe, expect, it } from "vitest";
import { layoutFor } from "../layout/layout";
import { cardTopFor, clampCardTop, panelSideFor } from "./panel-geometry";

const monitor = { x: 0, y: 0, w: 1920, h: 1080 };

describe("panel side", () => {
  // The pet box is 136 wide at scale 1.0, so the space right of it is 1920 - 136 - x.
  it.each([
    { name: "room on both sides", x: 800, scale: 1, side: "right" },
    { name: "100 px right, 1000 px left", x: 1684, scale: 1, side: "left" },
    { name: "exactly 216 px right", x: 1568, scale: 1, side: "right" },
    { name: "215 px right, 1569 px left", x: 1569, scale: 1, side: "left" },
    { name: "150 px right, 120 px left on a narrow monitor", x: 120, scale: 1, side: "right" },
    { name: "100 px right, 120 px left on a narrow monitor", x: 170, scale: 1, side: "left" },
    { name: "equal space on a narrow monitor", x: 135, scale: 1, side: "right" },
    // At 1.35 the box is 183.6 wide: 1920 - 1540 - 183.6 = 196.4 is too little on the right.
    { name: "a large pet near the right edge", x: 1540, scale: 1.35, side: "left" },
  ])("$name: $side", ({ x, scale, side }) => {
    const narrow = { x: 0, y: 0, w: 406, h: 1080 };
    const rect = x < 400 ? narrow : monitor;
    expect(panelSideFor({ x, y: 500 }, rect, scale)).toBe(side);
  });

  it("measures from the monitor's own left edge", () => {
    const second = { x: 1920, y: 0, w: 1920, h: 1080 };
    expect(panelSideFor({ x: 1920 + 1684, y: 500 }, second, 1)).toBe("left");
    expect(panelSideFor({ x: 1920 + 100, y: 500 }, second, 1)).toBe("right");
  });

  it.each([
    { name: "no pet origin", origin: null, rect: monitor },
    { name: "no monitor", origin: { x: 1800, y: 500 }, rect: null },
    { name: "a NaN origin", origin: { x: NaN, y: 500 }, rect: monitor },
    { name: "an empty monitor", origin: { x: 1800, y: 500 }, rect: { ...monitor, w: 0 } },
    { name: "an endless monitor", origin: { x: 1800, y: 500 }, rect: { ...monitor, w: Infinity } },
  ])("falls back to the right with $name", ({ origin, rect }) => {
    expect(panelSideFor(origin, rect, 1)).toBe("right");
  });
});

describe("card top", () => {
  const open = (scale: number) => layoutFor(scale, { open: true, side: "right" });

  it.each([
    // Mid-screen at 1.0: level with the pet origin plus 8, which is the layout's own 16.
    { name: "mid-screen", scale: 1, originY: 500, top: 16 },
    // 20 px above the monitor: the card keeps 8 below the monitor's top, 36 below the window's.
    { name: "20 px above the monitor's top", scale: 1, originY: -20, top: 36 },
    // 100 px above the bottom: moved up to 132 above it, which is above the window: clamped.
    { name: "100 px above the monitor's bottom", scale: 1, originY: 980, top: 16 },
    // At 1.35 the origin is 35.3 below the window's top, so the bottom rule shows: the card
    // moves up from 968 to 948 on the screen, 23.3 into the window.
    { name: "120 px above the bottom at 1.35", scale: 1.35, originY: 960, top: 23.3 },
    // Near the top, the window is at -58 and the card at 8: 66 into the window.
    { name: "50 px above the monitor's top", scale: 1, originY: -50, top: 66 },
    // At 0.85 the origin sits 3.7 px above the window's top: 11.7 is raised to 16.
    { name: "scale 0.85", scale: 0.85, originY: 500, top: 16 },
    // Far above the screen the top rule would push the card out of the window: kept inside.
    { name: "far above the monitor", scale: 1, originY: -400, top: 208 - 96 - 8 },
  ])("$name: $top", ({ scale, originY, top }) => {
    expect(cardTopFor({ x: 500, y: originY }, monitor, open(scale))).toBeCloseTo(top, 9);
  });

  it("places the card against the monitor it is on", () => {
    const lower = { x: 0, y: 1080, w: 1920, h: 1080 };
    expect(cardTopFor({ x: 500, y: 1060 }, lower, open(1))).toBe(36);
  });

  it.each([
    { name: "no pet origin", origin: null, rect: monitor },
    { name: "no monitor", origin: { x: 500, y: -20 }, rect: null },
    { name: "a monitor of NaN", origin: { x: 500, y: -20 }, rect: { ...monitor, y: NaN } },
  ])("is the layout's own top with $name", ({ origin, rect }) => {
    expect(cardTopFor(origin, rect, open(1))).toBe(16);
  });

  it("keeps the layout's top when the window is too short for the card", () => {
    const short = { ...open(1), height: 100 };
    expect(clampCardTop(40, short)).toBe(16);
  });
});

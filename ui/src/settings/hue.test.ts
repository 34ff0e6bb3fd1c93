import { describe, expect, it } from "vitest";
import { normaliseHue, readHue } from "./hue";

describe("normaliseHue", () => {
  it.each([
    [-30, 330],
    [725, 5],
    [360, 0],
    [359.5, 359.5],
    [0, 0],
    [-0, 0],
    [-360, 0],
    [-0.25, 359.75],
    [720.5, 0.5],
    [-1e-20, 0],
    [Infinity, 330],
    [-Infinity, 330],
    [NaN, 330],
    ["200", 330],
    [null, 330],
  ])("%s gives %s", (h, hue) => {
    const result = normaliseHue(h);
    expect(result).toBe(hue);
    expect(result >= 0 && result < 360).toBe(true);
  });
});

describe("readHue", () => {
  it.each([
    { stored: -30, hue: 330 },
    { stored: 725, hue: 5 },
    { stored: 359.5, hue: 359.5 },
    { stored: "pink", hue: 330 },
    { stored: "blue", hue: 200 },
    { stored: "mint", hue: 160 },
    { stored: "lavender", hue: 270 },
    { stored: "Blue", hue: 330 },
    { stored: " blue", hue: 330 },
    { stored: "teal", hue: 330 },
    { stored: "x", hue: 330 },
    { stored: "200", hue: 330 },
    // Names that every object carries must not pass for hue names.
    { stored: "constructor", hue: 330 },
    { stored: "toString", hue: 330 },
    { stored: Infinity, hue: 330 },
    { stored: -Infinity, hue: 330 },
    { stored: NaN, hue: 330 },
    { stored: null, hue: 330 },
    { stored: true, hue: 330 },
    { stored: { hue: 200 }, hue: 330 },
    { stored: [200], hue: 330 },
  ])("$stored reads as $hue", ({ stored, hue }) => {
    expect(readHue(stored)).toBe(hue);
  });
});

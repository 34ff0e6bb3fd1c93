import { describe, expect, it } from "vitest";
import type { Point } from "../../host/host-types";
import { takePointerSample } from "./pointer-sample";

function hostAnswering(cursor: unknown, position: unknown, factor: unknown) {
  return {
    window: {
      cursorPosition: async () => cursor as Point,
      outerPosition: async () => position as Point,
      scaleFactor: async () => factor as number,
    },
  };
}

describe("pointer sample", () => {
  it("divides both positions by the window's scale factor", async () => {
    const sample = await takePointerSample(hostAnswering({ x: 300, y: 90 }, { x: 100, y: 50 }, 2));
    expect(sample).toEqual({ pointer: { x: 150, y: 45 }, window: { x: 50, y: 25 }, factor: 2 });
  });

  it.each([
    ["a NaN cursor", { x: NaN, y: 0 }, { x: 0, y: 0 }, 1],
    ["a missing coordinate", { x: 1 }, { x: 0, y: 0 }, 1],
    ["a position beyond any screen", { x: 0, y: 0 }, { x: 5e9, y: 0 }, 1],
    ["a null position", { x: 0, y: 0 }, null, 1],
    ["a scale factor of 0", { x: 0, y: 0 }, { x: 0, y: 0 }, 0],
    ["an infinite scale factor", { x: 0, y: 0 }, { x: 0, y: 0 }, Infinity],
    ["a scale factor that is a string", { x: 0, y: 0 }, { x: 0, y: 0 }, "2"],
  ])("fails on %s", async (_name, cursor, position, factor) => {
    await expect(takePointerSample(hostAnswering(cursor, position, factor))).rejects.toThrow();
  });

  it("fails when a query fails", async () => {
    const host = hostAnswering({ x: 0, y: 0 }, { x: 0, y: 0 }, 1);
    host.window.cursorPosition = () => Promise.reject(new Error("no pointer"));
    await expect(takePointerSample(host)).rejects.toThrow("no pointer");
  });
});

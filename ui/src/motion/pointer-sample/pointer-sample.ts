// The pointer and the pet window read together, as every motion module needs them: the cursor's
// screen position, the window's outer position and its scale factor, turned into logical
// pixels. The host's answers are checked here once, so a shell that answers garbage (a NaN, a
// position far beyond any screen, a scale factor of 0) counts as a failed query everywhere.
import type { HostApi } from "../../host/host-api";
import type { Point } from "../../host/host-types";

export type PointerSampleHost = {
  window: Pick<HostApi["window"], "cursorPosition" | "outerPosition" | "scaleFactor">;
};

export interface PointerSample {
  /** The cursor's screen position, logical pixels. */
  pointer: Point;
  /** The window's outer top-left corner, logical pixels. */
  window: Point;
  /** The window's scale factor. */
  factor: number;
}

/** No desktop reaches this far; a coordinate beyond it is a broken answer. */
export const COORDINATE_LIMIT = 1_000_000;
/** Display scales run from 0.5 to about 5; anything outside this is a broken answer. */
const MIN_FACTOR = 0.25;
const MAX_FACTOR = 16;

export function validFactor(value: unknown): number {
  if (typeof value !== "number" || !(value >= MIN_FACTOR && value <= MAX_FACTOR)) {
    throw new Error("the host answered an unusable scale factor");
  }
  return value;
}

export function validPoint(value: unknown): Point {
  const point = value as Partial<Point> | null;
  const ok = (n: unknown) =>
    typeof n === "number" && Number.isFinite(n) && Math.abs(n) <= COORDINATE_LIMIT;
  if (!point || !ok(point.x) || !ok(point.y)) {
    throw new Error("the host answered an unusable position");
  }
  return { x: point.x as number, y: point.y as number };
}

/** Rejects when any query fails or answers something unusable. */
export async function takePointerSample(host: PointerSampleHost): Promise<PointerSample> {
  const [cursor, position, scale] = await Promise.all([
    host.window.cursorPosition(),
    host.window.outerPosition(),
    host.window.scaleFactor(),
  ]);
  const factor = validFactor(scale);
  const c = validPoint(cursor);
  const w = validPoint(position);
  return {
    pointer: { x: c.x / factor, y: c.y / factor },
    window: { x: w.x / factor, y: w.y / factor },
    factor,
  };
}

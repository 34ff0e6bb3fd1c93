// Where the pet may stand on the screens. The part of the pet that has to stay on a screen is its
// hit box, the body with a little slack; the transparent margins and the top of the pet box may
// leave the screen. Every function reads the current layout and scale of the layout model, so a
// window position means the same here as everywhere else in the pet.
import type { Monitor, Point } from "../../host/host-types";
import { currentLayout, petOriginOf, screenPointOf } from "../../behaviour/layout/layout";
import { COORDINATE_LIMIT } from "../pointer-sample/pointer-sample";

/** A monitor's full bounds in logical pixels. */
export interface ScreenRect {
  x: number;
  y: number;
  w: number;
  h: number;
}

export interface HitBox extends ScreenRect {
  cx: number;
  cy: number;
}

/** The window positions that keep the whole hit box inside one screen rectangle. */
export interface PositionBounds {
  minX: number;
  maxX: number;
  minY: number;
  maxY: number;
}

// The hit box in unscaled pet box coordinates: the body from its left edge (4) to its right edge
// (114) with a slack of 2 on either side, and from just above the body down to its bottom.
const HIT_LEFT = 2;
const HIT_RIGHT = 116;
const HIT_TOP = 26;
const HIT_BOTTOM = 162;
/** A hit box never gets thinner than this, whatever the scale. */
const MIN_HIT_SIDE = 8;

/**
 * A monitor as a screen rectangle. Every monitor is divided by the pet window's own scale
 * factor, so that all rectangles share the units of the window's logical positions.
 */
export function screenRectOf(monitor: Monitor, factor: number): ScreenRect {
  return {
    x: monitor.position.x / factor,
    y: monitor.position.y / factor,
    w: monitor.size.width / factor,
    h: monitor.size.height / factor,
  };
}

/**
 * Whether a monitor the host reported can be used at all. A broken answer (a NaN, a size of 0,
 * a monitor far beyond any desktop) is left out, as if the monitor were not there.
 */
export function usableMonitor(monitor: Monitor | null | undefined): monitor is Monitor {
  const finite = (n: unknown) => typeof n === "number" && Number.isFinite(n);
  const within = (n: unknown) => finite(n) && Math.abs(n as number) <= COORDINATE_LIMIT;
  const side = (n: unknown) => within(n) && (n as number) > 0;
  return (
    !!monitor &&
    within(monitor.position?.x) &&
    within(monitor.position?.y) &&
    side(monitor.size?.width) &&
    side(monitor.size?.height)
  );
}

export function hitBoxOf(windowPosition: Point): HitBox {
  const { petLeft, petTop } = currentLayout();
  const topLeft = screenPointOf(windowPosition, { x: petLeft + HIT_LEFT, y: petTop + HIT_TOP });
  const bottomRight = screenPointOf(windowPosition, {
    x: petLeft + HIT_RIGHT,
    y: petTop + HIT_BOTTOM,
  });
  return {
    x: topLeft.x,
    y: topLeft.y,
    w: Math.max(MIN_HIT_SIDE, bottomRight.x - topLeft.x),
    h: Math.max(MIN_HIT_SIDE, bottomRight.y - topLeft.y),
    cx: (topLeft.x + bottomRight.x) / 2,
    cy: (topLeft.y + bottomRight.y) / 2,
  };
}

export function positionBoundsOf(rect: ScreenRect): PositionBounds {
  const box = hitBoxOf({ x: 0, y: 0 });
  return {
    minX: rect.x - box.x,
    maxX: rect.x + rect.w - (box.x + box.w),
    minY: rect.y - box.y,
    maxY: rect.y + rect.h - (box.y + box.h),
  };
}

/** The right and bottom edges belong to the next rectangle, as with pixels. */
export function pointInRect(rect: ScreenRect, point: Point): boolean {
  return (
    point.x >= rect.x && point.x < rect.x + rect.w && point.y >= rect.y && point.y < rect.y + rect.h
  );
}

export function overlapArea(rect: ScreenRect, windowPosition: Point): number {
  const box = hitBoxOf(windowPosition);
  const width = Math.min(rect.x + rect.w, box.x + box.w) - Math.max(rect.x, box.x);
  const height = Math.min(rect.y + rect.h, box.y + box.h) - Math.max(rect.y, box.y);
  return width > 0 && height > 0 ? width * height : 0;
}

/** True when at least half of the hit box lies on one screen. */
export function mostlyOnScreen(windowPosition: Point, rects: readonly ScreenRect[]): boolean {
  const box = hitBoxOf(windowPosition);
  const half = (box.w * box.h) / 2;
  return rects.some((rect) => overlapArea(rect, windowPosition) >= half);
}

/**
 * The screen a window position belongs to: the one under the hit box centre, else the one the
 * hit box overlaps most, else the one whose centre is nearest. Ties go to the earlier screen,
 * so the host's order decides.
 */
export function monitorChoice(
  windowPosition: Point,
  rects: readonly ScreenRect[],
): ScreenRect | null {
  if (rects.length === 0) return null;
  const box = hitBoxOf(windowPosition);
  const centre = { x: box.cx, y: box.cy };
  const under = rects.find((rect) => pointInRect(rect, centre));
  if (under) return under;

  let best: ScreenRect | null = null;
  let bestArea = 0;
  for (const rect of rects) {
    const area = overlapArea(rect, windowPosition);
    if (area > bestArea) [best, bestArea] = [rect, area];
  }
  if (best) return best;

  let nearest = rects[0]!;
  let nearestDistance = Infinity;
  for (const rect of rects) {
    const dx = rect.x + rect.w / 2 - centre.x;
    const dy = rect.y + rect.h / 2 - centre.y;
    const distance = dx * dx + dy * dy;
    if (distance < nearestDistance) [nearest, nearestDistance] = [rect, distance];
  }
  return nearest;
}

/** On a screen smaller than the hit box the far edge wins, as the maximum is applied last. */
export function clampInto(windowPosition: Point, rect: ScreenRect): Point {
  const bounds = positionBoundsOf(rect);
  return {
    x: Math.min(Math.max(windowPosition.x, bounds.minX), bounds.maxX),
    y: Math.min(Math.max(windowPosition.y, bounds.minY), bounds.maxY),
  };
}

/** Without any screen the position is taken as it is. */
export function clampToScreens(windowPosition: Point, rects: readonly ScreenRect[]): Point {
  const rect = monitorChoice(windowPosition, rects);
  return rect ? clampInto(windowPosition, rect) : windowPosition;
}

/**
 * The pet origin that puts the hit box into the rectangle's bottom-right corner, touching the
 * monitor's own edges (not its work area's).
 */
export function defaultPlace(rect: ScreenRect): Point {
  const bounds = positionBoundsOf(rect);
  return petOriginOf({ x: bounds.maxX, y: bounds.maxY });
}

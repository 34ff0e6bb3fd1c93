// Where the panel's card goes: on which side of the pet, and how far down the grown window. Both
// are decided from the pet's place on its monitor; anything the host could not tell falls back to
// the right side and the layout's own card top. All lengths are logical pixels.
import type { Point } from "../../host/host-types";
import type { ScreenRect } from "../../motion/placement/geometry";
import {
  PANEL_GAP,
  PANEL_HEIGHT,
  PANEL_TOP_OFFSET,
  PANEL_WIDTH,
  PET_BOX_WIDTH,
  type PanelSide,
  type WindowLayout,
} from "../layout/layout";

/** Kept free below the card, so that it never sits on the monitor's bottom edge. */
const ROOM_BELOW_CARD = 28;
/** The card keeps this far from the monitor's top and bottom edges. */
const SCREEN_MARGIN = 8;
/**
 * The room the card needs beside the pet box: the card and its gap, and beyond it the same room
 * that is kept free below it.
 */
export const ROOM_BESIDE_PET = PANEL_WIDTH + PANEL_GAP + ROOM_BELOW_CARD + SCREEN_MARGIN;
/** The card keeps this far from the window's bottom edge. */
const WINDOW_BOTTOM_MARGIN = 8;

function finite(...values: number[]): boolean {
  return values.every(Number.isFinite);
}

/** A monitor rectangle the placement can trust: finite, and not empty. */
function usableRect(rect: ScreenRect | null): rect is ScreenRect {
  return rect !== null && finite(rect.x, rect.y, rect.w, rect.h) && rect.w > 0 && rect.h > 0;
}

function usableOrigin(origin: Point | null): origin is Point {
  return origin !== null && finite(origin.x, origin.y);
}

/**
 * The side of the pet with room for the card, preferring the right; with room on neither side,
 * the roomier one. `origin` is the pet origin and `scale` the pet scale.
 */
export function panelSideFor(
  origin: Point | null,
  monitor: ScreenRect | null,
  scale: number,
): PanelSide {
  if (!usableOrigin(origin) || !usableRect(monitor) || !Number.isFinite(scale)) return "right";
  const petWidth = PET_BOX_WIDTH * scale;
  const spaceRight = monitor.x + monitor.w - (origin.x + petWidth);
  const spaceLeft = origin.x - monitor.x;
  if (spaceRight >= ROOM_BESIDE_PET) return "right";
  if (spaceLeft >= ROOM_BESIDE_PET) return "left";
  return spaceRight >= spaceLeft ? "right" : "left";
}

/**
 * Keeps a card top inside the grown window: no higher than the layout's own card top, no lower
 * than leaves the bottom margin free. A window too short for both keeps the layout's top.
 */
export function clampCardTop(top: number, layout: WindowLayout): number {
  const lowest = layout.height - PANEL_HEIGHT - WINDOW_BOTTOM_MARGIN;
  return Math.max(layout.panelTop, Math.min(lowest, top));
}

/**
 * The card's top edge in the window laid out as `layout` (the panel open), level with the pet
 * origin plus the panel's offset, but kept off the monitor's bottom and top edges. Without a
 * pet origin or a monitor it is the layout's own card top.
 */
export function cardTopFor(
  origin: Point | null,
  monitor: ScreenRect | null,
  layout: WindowLayout,
): number {
  if (!usableOrigin(origin) || !usableRect(monitor)) return clampCardTop(layout.panelTop, layout);
  const monitorBottom = monitor.y + monitor.h;
  let y = origin.y + PANEL_TOP_OFFSET;
  if (y + PANEL_HEIGHT + ROOM_BELOW_CARD > monitorBottom - SCREEN_MARGIN) {
    y = monitorBottom - SCREEN_MARGIN - PANEL_HEIGHT - ROOM_BELOW_CARD;
  }
  // The top rule wins over the bottom one: a card cut off at the top would hide its title.
  y = Math.max(y, monitor.y + SCREEN_MARGIN);
  const windowTop = origin.y - layout.petTop;
  return clampCardTop(y - windowTop, layout);
}

// The window layout model: the pet box, the pet scale, the panel placement and the window layout
// computed from them. It is module-level state so that every module can read the latest layout
// synchronously, also in the middle of another module's asynchronous step.
//
// All lengths are logical pixels. The pet box is scaled about the face centre, and the layout
// moves petLeft/petTop with the scale and the panel, so a pet that stays in place keeps its pet
// origin (the screen point of the unscaled box's top-left corner) whatever the scale or panel.
import type { Point } from "../../host/host-types";

export const PET_BOX_WIDTH = 136;
export const PET_BOX_HEIGHT = 200;
/** The face centre, the fixed point of the pet's scaling, in the unscaled pet box. */
export const FACE_X = 59;
export const FACE_Y = 78;
export const WINDOW_PADDING = 8;
export const PANEL_WIDTH = 168;
export const PANEL_HEIGHT = 96;
export const PANEL_GAP = 12;
export const PANEL_TOP_OFFSET = 8;
export const MIN_SCALE = 0.85;
export const MAX_SCALE = 1.35;
export const DEFAULT_SCALE = 1.05;
/** Scale changes smaller than this are ignored, so rounding noise never resizes the window. */
export const SCALE_EPSILON = 0.001;

export interface ScaleMetrics {
  scale: number;
}

export type PanelSide = "left" | "right";

export type PanelPlacement = { open: false } | { open: true; side: PanelSide };

export interface WindowLayout {
  width: number;
  height: number;
  /** Where the unscaled pet box is placed in the window, before its scaling about the face. */
  petLeft: number;
  petTop: number;
  panelLeft: number;
  panelTop: number;
  panelSide: PanelSide | null;
}

type Listener<T> = (value: T) => void;

export const CLOSED: PanelPlacement = { open: false };

/**
 * The size within the scale range. A size that is no finite number (a broken setting, a failed
 * computation) gives `current` back, since clamping it would spread NaN through the layout or
 * jump to an end of the range.
 */
export function clampSize(size: number, current: number): number {
  if (!Number.isFinite(size)) return current;
  return Math.min(Math.max(size, MIN_SCALE), MAX_SCALE);
}

export function layoutFor(scale: number, placement: PanelPlacement): WindowLayout {
  const boxWidth = PET_BOX_WIDTH * scale;
  const boxHeight = PET_BOX_HEIGHT * scale;
  const shiftX = FACE_X * (scale - 1);
  const petTop = WINDOW_PADDING + FACE_Y * (scale - 1);
  if (!placement.open) {
    return {
      width: boxWidth + 2 * WINDOW_PADDING,
      height: boxHeight + 2 * WINDOW_PADDING,
      petLeft: WINDOW_PADDING + shiftX,
      petTop,
      panelLeft: 0,
      panelTop: 0,
      panelSide: null,
    };
  }
  const besidePanel = PANEL_WIDTH + PANEL_GAP;
  // With the panel open the window keeps its padding above the pet box but not below it; only
  // the panel, which starts 8 below the top padding, keeps a margin of 8 beneath it.
  const height =
    Math.max(boxHeight, PANEL_HEIGHT + PANEL_TOP_OFFSET + WINDOW_PADDING) + WINDOW_PADDING;
  const width = boxWidth + besidePanel + 2 * WINDOW_PADDING;
  const panelTop = WINDOW_PADDING + PANEL_TOP_OFFSET;
  if (placement.side === "right") {
    return {
      width,
      height,
      petLeft: WINDOW_PADDING + shiftX,
      petTop,
      panelLeft: WINDOW_PADDING + boxWidth + PANEL_GAP,
      panelTop,
      panelSide: "right",
    };
  }
  return {
    width,
    height,
    petLeft: WINDOW_PADDING + besidePanel + shiftX,
    petTop,
    panelLeft: WINDOW_PADDING,
    panelTop,
    panelSide: "left",
  };
}

let requested = DEFAULT_SCALE;
let metrics: ScaleMetrics = { scale: DEFAULT_SCALE };
let placement: PanelPlacement = CLOSED;
let layout = layoutFor(DEFAULT_SCALE, CLOSED);
const metricsListeners = new Set<Listener<ScaleMetrics>>();
const layoutListeners = new Set<Listener<WindowLayout>>();

function subscribe<T>(listeners: Set<Listener<T>>, callback: Listener<T>): () => void {
  // Each subscription gets its own entry, so one callback may subscribe twice and unsubscribe once.
  const entry: Listener<T> = (value) => callback(value);
  listeners.add(entry);
  return () => {
    listeners.delete(entry);
  };
}

function notify<T>(listeners: Set<Listener<T>>, value: T): void {
  for (const listener of listeners) listener(value);
}

export function currentMetrics(): ScaleMetrics {
  return metrics;
}

export function currentLayout(): WindowLayout {
  return layout;
}

/** The preferred scale last set; it can differ from the current scale by less than 0.001. */
export function requestedSize(): number {
  return requested;
}

export function petOffset(): Point {
  return { x: layout.petLeft, y: layout.petTop };
}

export function subscribeToMetricsChanges(callback: Listener<ScaleMetrics>): () => void {
  return subscribe(metricsListeners, callback);
}

export function subscribeToLayoutChanges(callback: Listener<WindowLayout>): () => void {
  return subscribe(layoutListeners, callback);
}

export function petOriginOf(windowPosition: Point): Point {
  return { x: windowPosition.x + layout.petLeft, y: windowPosition.y + layout.petTop };
}

export function windowPositionOf(petOrigin: Point): Point {
  return { x: petOrigin.x - layout.petLeft, y: petOrigin.y - layout.petTop };
}

export function facePointOf(windowPosition: Point): Point {
  return {
    x: windowPosition.x + layout.petLeft + FACE_X,
    y: windowPosition.y + layout.petTop + FACE_Y,
  };
}

/** Where a point of the unscaled window layout appears on screen once the pet box is scaled. */
export function screenPointOf(windowPosition: Point, point: Point): Point {
  const faceX = layout.petLeft + FACE_X;
  const faceY = layout.petTop + FACE_Y;
  const s = metrics.scale;
  return {
    x: windowPosition.x + faceX + (point.x - faceX) * s,
    y: windowPosition.y + faceY + (point.y - faceY) * s,
  };
}

export function setPanelPlacement(next: PanelPlacement): void {
  placement = next;
  layout = layoutFor(metrics.scale, placement);
  notify(layoutListeners, layout);
}

export function setScale(size: number): void {
  const scale = clampSize(size, metrics.scale);
  if (Math.abs(scale - metrics.scale) < SCALE_EPSILON) return;
  // Both are stored before anyone hears of the change, so that a metrics subscriber that asks
  // for the pet offset or a screen point gets the new layout with the new scale.
  metrics = { scale };
  layout = layoutFor(scale, placement);
  // Published for the style sheet's use; no rule reads it today.
  document.documentElement.style.setProperty("--mipo-scale", String(scale));
  notify(metricsListeners, metrics);
  notify(layoutListeners, layout);
}

export function setRequestedSize(size: number): void {
  requested = clampSize(size, requested);
}

/** Rescales the running pet and remembers the size as preferred; nothing is stored. */
export function applySize(size: number): void {
  setRequestedSize(size);
  setScale(size);
}

/** Test hook: back to the state the document starts with. */
export function resetLayoutModelForTests(): void {
  requested = DEFAULT_SCALE;
  metrics = { scale: DEFAULT_SCALE };
  placement = CLOSED;
  layout = layoutFor(DEFAULT_SCALE, CLOSED);
  metricsListeners.clear();
  layoutListeners.clear();
  document.documentElement.style.removeProperty("--mipo-scale");
}

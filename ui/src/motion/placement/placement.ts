// The pet window's place on the screens and what of it persists between runs: the window kept as
// large as the layout, the pet kept in place while the window grows or shrinks around it, the
// start-up restore of the saved size and position, and saving the position.
//
// The host reports positions and sizes in physical pixels and takes logical ones; everything
// here is logical, using the pet window's own scale factor.
import {
  CLOSED,
  clampSize,
  currentLayout,
  petOffset,
  petOriginOf,
  requestedSize,
  setPanelPlacement,
  setRequestedSize,
  setScale,
  windowPositionOf,
  type PanelPlacement,
  type PanelSide,
} from "../../behaviour/layout/layout";
import type { HostApi } from "../../host/host-api";
import type { Point } from "../../host/host-types";
import { loadSetting } from "../../settings/settings-keys";
import type { SettingsStore } from "../../settings/settings-store";
import { SerialQueue } from "../../shared/serial-queue";
import {
  clampToScreens,
  defaultPlace,
  mostlyOnScreen,
  screenRectOf,
  usableMonitor,
  type ScreenRect,
} from "./geometry";
import { validFactor, validPoint } from "../pointer-sample/pointer-sample";

/** A window this close to the layout size, per axis, is left alone: rounding is not a change. */
const SIZE_TOLERANCE = 1;

export type PlacementHost = Pick<HostApi, "window">;

/** The pet origin on screen with the window's scale factor as `scale`. */
export interface PetScreenOrigin extends Point {
  scale: number;
}

export interface StartupRestoreOptions {
  /**
   * True once a size newer than the stored one has been applied to the running pet; the stored
   * size is then read but not used.
   */
  sizeReplaced?: () => boolean;
}

export interface Placement {
  /** All monitors as screen rectangles, in the host's order; empty when they cannot be listed. */
  screenRects(factor: number): Promise<ScreenRect[]>;
  /** The monitor the window is on, else the primary one; null when neither is known. */
  currentScreenRect(): Promise<ScreenRect | null>;
  /** Resizes the window to the layout unless it is that size already. */
  syncWindowSize(): Promise<void>;
  /** Lays the window out for the panel placement and keeps the pet where it is on screen. */
  applyPanelState(placement: PanelPlacement): Promise<void>;
  /** The same, with the panel open on `side` or closed. */
  applyPanelOpen(open: boolean, side?: PanelSide): Promise<void>;
  /** The pet origin, pulled onto a screen when less than half of the hit box is on one. */
  ensureMostlyOnScreen(origin: Point): Promise<Point>;
  /** Moves the window so that the pet stands at the origin, or the nearest acceptable one. */
  movePetTo(origin: Point): Promise<Point>;
  /** Closes the panel, sizes, moves and shows the window, and stores the origin used. */
  placeAt(origin: Point): Promise<void>;
  /** Places the pet in the bottom-right corner of its screen; nothing when no screen is known. */
  defaultPlacement(): Promise<void>;
  /** The saved size and position, or the defaults, at start-up. */
  startupRestore(options?: StartupRestoreOptions): Promise<void>;
  /** Stores where the pet stands now, pulled onto a screen; the window itself stays. */
  saveCurrentPosition(): Promise<void>;
  /**
   * Moves the window at once, outside the queue of layout work, for the frames of a carry or a
   * flight: each frame's move must land in that frame, and nothing else moves the window then.
   */
  setWindowPosition(position: Point): Promise<void>;
  /** The stored size, made the requested size; the current scale is left alone. */
  loadSize(): Promise<number>;
  /** Clamps the size, makes it the requested size and stores it; answers the clamped size. */
  saveSize(size: number): Promise<number>;
  /** Where the pet stands and the window's scale factor; null when the window cannot be read. */
  petScreenOrigin(): Promise<PetScreenOrigin | null>;
}

export function createPlacement(host: PlacementHost, settings: SettingsStore): Placement {
  const win = host.window;
  // Work that reads the window's place, changes the layout and then moves the window must not
  // interleave with other such work, or one would move the window back to where the other read
  // it. It all runs through this queue; the steps below call one another directly.
  const geometry = new SerialQueue();
  // The pet offset that the window's position was last set for. A scale change moves the
  // layout's offset at once, but the window only follows in the re-layout after the next draw;
  // until then the pet's place is the window position plus this offset, not plus the new one,
  // which is what lets the re-layout keep the face where it was.
  let placedOffset: Point | null = null;

  async function moveWindow(position: Point, offset: Point): Promise<void> {
    await win.setPosition(position.x, position.y);
    placedOffset = offset;
  }

  /** The window's position and where the pet stands on screen, in logical pixels. */
  async function windowPlace(): Promise<{ origin: Point; factor: number }> {
    const [scale, position] = await Promise.all([win.scaleFactor(), win.outerPosition()]);
    const factor = validFactor(scale);
    const physical = validPoint(position);
    const offset = placedOffset ?? petOffset();
    return {
      origin: { x: physical.x / factor + offset.x, y: physical.y / factor + offset.y },
      factor,
    };
  }

  async function screenRects(factor: number): Promise<ScreenRect[]> {
    try {
      const monitors = await win.availableMonitors();
      if (!Array.isArray(monitors)) return [];
      return monitors.filter(usableMonitor).map((monitor) => screenRectOf(monitor, factor));
    } catch {
      return [];
    }
  }

  async function currentScreenRect(): Promise<ScreenRect | null> {
    try {
      const factor = validFactor(await win.scaleFactor());
      const current = await win.currentMonitor().catch(() => null);
      const monitor = usableMonitor(current) ? current : await win.primaryMonitor();
      return usableMonitor(monitor) ? screenRectOf(monitor, factor) : null;
    } catch {
      return null;
    }
  }

  async function syncWindowSize(): Promise<void> {
    const { width, height } = currentLayout();
    try {
      const [size, factor] = await Promise.all([win.outerSize(), win.scaleFactor()]);
      const close = (actual: number, wanted: number) =>
        Math.abs(actual / factor - wanted) < SIZE_TOLERANCE;
      if (close(size.width, width) && close(size.height, height)) return;
    } catch {
      // A size that cannot be read is set all the same.
    }
    await win.setSize(width, height);
  }

  async function applyPanelState(placement: PanelPlacement): Promise<void> {
    // Where the pet stands is read before the layout changes.
    const { origin } = await windowPlace();
    setPanelPlacement(placement);
    await syncWindowSize();
    await moveWindow(windowPositionOf(origin), petOffset());
  }

  async function ensureMostlyOnScreen(origin: Point): Promise<Point> {
    const rects = await screenRects(await win.scaleFactor());
    if (rects.length === 0) return origin;
    const position = windowPositionOf(origin);
    if (mostlyOnScreen(position, rects)) return origin;
    return petOriginOf(clampToScreens(position, rects));
  }

  async function movePetTo(origin: Point): Promise<Point> {
    const used = await ensureMostlyOnScreen(origin);
    await moveWindow(windowPositionOf(used), petOffset());
    return used;
  }

  async function placeAt(origin: Point): Promise<void> {
    setPanelPlacement(CLOSED);
    await syncWindowSize();
    const used = await movePetTo(origin);
    // Shown only once it stands where it belongs, so it never flashes at the system's place.
    await win.show();
    await settings.set("windowPosition", { x: used.x, y: used.y });
  }

  async function defaultPlacement(): Promise<void> {
    const rect = await currentScreenRect();
    if (!rect) return;
    setScale(requestedSize());
    setPanelPlacement(CLOSED);
    // The corner depends on the hit box, so it is taken at the scale just set.
    await placeAt(defaultPlace(rect));
  }

  async function loadSize(): Promise<number> {
    const size = await loadSetting(settings, "petSize");
    setRequestedSize(size);
    return size;
  }

  async function startupRestore({ sizeReplaced }: StartupRestoreOptions): Promise<void> {
    const stored = await loadSetting(settings, "petSize");
    if (!sizeReplaced?.()) setRequestedSize(stored);
    setScale(requestedSize());
    setPanelPlacement(CLOSED);
    const origin = await loadSetting(settings, "windowPosition");
    if (origin) await placeAt(origin);
    else await defaultPlacement();
  }

  async function saveCurrentPosition(): Promise<void> {
    const { origin } = await windowPlace();
    const kept = await ensureMostlyOnScreen(origin);
    await settings.set("windowPosition", { x: kept.x, y: kept.y });
  }

  async function petScreenOrigin(): Promise<PetScreenOrigin | null> {
    try {
      const { origin, factor } = await windowPlace();
      return { ...origin, scale: factor };
    } catch {
      return null;
    }
  }

  const applyPanelStateQueued = (placement: PanelPlacement) =>
    geometry.run(() => applyPanelState(placement));

  return {
    screenRects,
    currentScreenRect,
    syncWindowSize,
    applyPanelState: applyPanelStateQueued,
    applyPanelOpen: (open, side = "right") => applyPanelStateQueued(open ? { open, side } : CLOSED),
    ensureMostlyOnScreen,
    movePetTo: (origin) => geometry.run(() => movePetTo(origin)),
    placeAt: (origin) => geometry.run(() => placeAt(origin)),
    defaultPlacement: () => geometry.run(defaultPlacement),
    startupRestore: (options = {}) => geometry.run(() => startupRestore(options)),
    // Both combine the window's position with the layout's pet offset, so they wait until no
    // layout change is half done.
    saveCurrentPosition: () => geometry.run(saveCurrentPosition),
    petScreenOrigin: () => geometry.run(petScreenOrigin),
    setWindowPosition: (position) => moveWindow(position, petOffset()),
    loadSize,
    async saveSize(size) {
      const clamped = clampSize(size, requestedSize());
      setRequestedSize(clamped);
      try {
        await settings.set("petSize", clamped);
      } catch {
        // The running pet keeps the size; the next start uses the one stored before.
      }
      return clamped;
    },
  };
}

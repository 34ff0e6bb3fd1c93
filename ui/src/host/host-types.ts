// Shapes of the values the host answers. Positions and sizes the host reports are physical
// pixels; the operations that move or resize the window take logical pixels.

export interface Point {
  x: number;
  y: number;
}

export interface Size {
  width: number;
  height: number;
}

export interface Monitor {
  name: string;
  position: Point;
  size: Size;
  scaleFactor: number;
}

/** The application in front, as `get_foreground_app` answers it. */
export interface ForegroundApp {
  name: string;
  /** The application's icon as a data URL, ready to be an image source. */
  iconDataUrl: string;
}

export interface MenuItem {
  id: string;
  text: string;
}

export interface StoreOptions {
  autoSave: boolean;
  defaults: Record<string, unknown>;
}

/**
 * Store handles, menu handles and the host's other handles are resource ids. The host numbers
 * them all in one id space, so one id names one resource whatever its kind.
 */
export type ResourceId = number;

/** The window events the host sends and what each carries. */
export interface HostEvents {
  /** The window's outer position in physical pixels. */
  moved: Point;
  /** True when the window gained the keyboard focus, false when it lost it. */
  focus: boolean;
  /**
   * The pointer's screen position in physical pixels, sent as it moves once the page has asked
   * for it; null when the host stops sending it (the window was hidden).
   */
  cursor: Point | null;
}

export type HostEventName = keyof HostEvents;

// A stand-in for the native host: window, monitors, cursor, settings store, menus, resource
// ids and the program's own commands, kept in memory. Unit tests drive the pet against it, and
// the demo page installs it as window.mipoTransport so the UI runs in a plain browser.
//
// It behaves like the real host where the pet can tell: it reports physical pixels, takes
// logical pixels in set_position and set_size, rounds the window to whole physical pixels,
// answers asynchronously, passes everything through JSON both ways and refuses unknown
// operations and badly typed arguments.
import type { HostArgs, MipoTransport } from "./bridge";
import type { ForegroundApp, MenuItem, Monitor, Point, Size } from "./host-types";

export interface SimulatedWindow {
  /** Outer top-left corner, physical pixels. */
  position: Point;
  /** Outer size, physical pixels. */
  size: Size;
  scaleFactor: number;
  visible: boolean;
  focused: boolean;
  alwaysOnTop: boolean;
  ignoreCursorEvents: boolean;
}

export interface SimulatedHostOptions {
  /** Default: one 1920 × 1080 monitor at (0, 0) with scale factor 1. */
  monitors?: Monitor[];
  /** Physical pixels; default (0, 0). */
  cursor?: Point;
  /** Physical pixels; default (100, 100). */
  windowPosition?: Point;
  /** Logical pixels; default 159 × 226, the size the host creates the pet window with. */
  windowSize?: Size;
  /** Default 1. */
  scaleFactor?: number;
  visible?: boolean;
  focused?: boolean;
  alwaysOnTop?: boolean;
  ignoreCursorEvents?: boolean;
  /** Settings documents by file name. */
  files?: Record<string, Record<string, unknown>>;
  foregroundApp?: ForegroundApp | null;
}

/** How many entries each of the simulated host's logs keeps; older ones are dropped. */
const LOG_LIMIT = 500;

export interface HostCall {
  cmd: string;
  args: HostArgs;
}

export interface SimulatedHost extends MipoTransport {
  monitors: Monitor[];
  /** Physical pixels. */
  cursor: Point;
  readonly window: SimulatedWindow;
  foregroundApp: ForegroundApp | null;
  /** The most recent requests in arrival order, refused ones included. */
  readonly calls: HostCall[];
  /** Live settings documents by file name. */
  readonly files: Map<string, Record<string, unknown>>;
  /** The items of the most recent menus popped up, in order. */
  readonly poppedMenus: MenuItem[][];
  quitRequested: boolean;
  /** Makes every later request of `cmd` fail with `message` until `heal`. */
  fail(cmd: string, message?: string): void;
  heal(cmd: string): void;
  /**
   * Holds the next request of `cmd` until the returned release is called; it is answered from
   * the state at release, as a host busy with it would. Lets tests force an interleaving.
   */
  pause(cmd: string): () => void;
  /** Sends a host event to the UI. */
  emit(event: string, payload: unknown): void;
  /** Moves the window as the system would (physical pixels); like the host, reports real moves only. */
  moveWindow(position: Point): void;
  /** Changes the keyboard focus as the system would and reports it. */
  setFocused(focused: boolean): void;
  /** Called after every change to the window's state; returns an unsubscribe. */
  onWindowChange(callback: (window: SimulatedWindow) => void): () => void;
}

const DEFAULT_MONITOR: Monitor = {
  name: "Simulated 1",
  position: { x: 0, y: 0 },
  size: { width: 1920, height: 1080 },
  scaleFactor: 1,
};

/** What a resource id names: the simulated host holds stores and menus. */
type Resource = { kind: "store"; path: string } | { kind: "menu"; items: MenuItem[] };

/** Adds an entry to a log, dropping the oldest ones so that a long demo does not fill memory. */
function record<T>(log: T[], entry: T): void {
  log.push(entry);
  if (log.length > LOG_LIMIT) log.splice(0, log.length - LOG_LIMIT);
}

function json<T>(value: T): T {
  return value === undefined ? (null as T) : JSON.parse(JSON.stringify(value));
}

function argument<T>(args: HostArgs, name: string, type: string): T {
  const value = args[name];
  if (typeof value !== type || (type === "number" && !Number.isFinite(value))) {
    throw new Error(`invalid argument ${name}`);
  }
  return value as T;
}

function overlap(monitor: Monitor, position: Point, size: Size): number {
  const w = Math.min(position.x + size.width, monitor.position.x + monitor.size.width);
  const h = Math.min(position.y + size.height, monitor.position.y + monitor.size.height);
  const width = w - Math.max(position.x, monitor.position.x);
  const height = h - Math.max(position.y, monitor.position.y);
  return width > 0 && height > 0 ? width * height : 0;
}

function contains(monitor: Monitor, point: Point): boolean {
  const { position, size } = monitor;
  return (
    point.x >= position.x &&
    point.x < position.x + size.width &&
    point.y >= position.y &&
    point.y < position.y + size.height
  );
}

export function createSimulatedHost(options: SimulatedHostOptions = {}): SimulatedHost {
  const scaleFactor = options.scaleFactor ?? 1;
  const logicalSize = options.windowSize ?? { width: 159, height: 226 };
  const listeners = new Map<string, Set<(payload: unknown) => void>>();
  const windowWatchers = new Set<(window: SimulatedWindow) => void>();
  const failures = new Map<string, string>();
  const pauses = new Map<string, Promise<void>>();
  // Like the host, one id space for every kind of resource; ids are never reused.
  const resources = new Map<number, Resource>();
  let nextResource = 1;

  const host: SimulatedHost = {
    monitors: json(options.monitors ?? [DEFAULT_MONITOR]),
    cursor: { ...(options.cursor ?? { x: 0, y: 0 }) },
    window: {
      position: { ...(options.windowPosition ?? { x: 100, y: 100 }) },
      size: {
        width: Math.round(logicalSize.width * scaleFactor),
        height: Math.round(logicalSize.height * scaleFactor),
      },
      scaleFactor,
      visible: options.visible ?? true,
      focused: options.focused ?? false,
      alwaysOnTop: options.alwaysOnTop ?? true,
      ignoreCursorEvents: options.ignoreCursorEvents ?? false,
    },
    foregroundApp: options.foregroundApp ?? null,
    calls: [],
    files: new Map(Object.entries(json(options.files ?? {}))),
    poppedMenus: [],
    quitRequested: false,

    async invoke(cmd, args) {
      const copy = json(args ?? {});
      record(host.calls, { cmd, args: copy });
      const pause = pauses.get(cmd);
      if (pause) {
        pauses.delete(cmd);
        await pause;
      }
      const failure = failures.get(cmd);
      if (failure !== undefined) throw new Error(failure);
      return json(answer(cmd, copy));
    },

    listen(event, callback) {
      let set = listeners.get(event);
      if (!set) listeners.set(event, (set = new Set()));
      const entry = (payload: unknown) => callback(payload);
      set.add(entry);
      return () => {
        set.delete(entry);
      };
    },

    fail(cmd, message = `${cmd} failed`) {
      failures.set(cmd, message);
    },
    heal(cmd) {
      failures.delete(cmd);
    },
    pause(cmd) {
      let release = () => {};
      pauses.set(cmd, new Promise((resolve) => (release = resolve)));
      return release;
    },
    emit(event, payload) {
      for (const callback of listeners.get(event) ?? []) callback(json(payload));
    },
    moveWindow(position) {
      const { x, y } = host.window.position;
      if (position.x === x && position.y === y) return;
      host.window.position = { ...position };
      windowChanged();
      host.emit("moved", host.window.position);
    },
    setFocused(focused) {
      if (host.window.focused === focused) return;
      host.window.focused = focused;
      host.emit("focus", focused);
    },
    onWindowChange(callback) {
      windowWatchers.add(callback);
      return () => {
        windowWatchers.delete(callback);
      };
    },
  };

  function windowChanged() {
    for (const callback of windowWatchers) callback(host.window);
  }

  function hold(resource: Resource): number {
    const rid = nextResource++;
    resources.set(rid, resource);
    return rid;
  }

  function storeDocument(args: HostArgs): Record<string, unknown> {
    const resource = resources.get(argument<number>(args, "rid", "number"));
    const document = resource?.kind === "store" ? host.files.get(resource.path) : undefined;
    if (!document) throw new Error("unknown store");
    return document;
  }

  function answer(cmd: string, args: HostArgs): unknown {
    const win = host.window;
    const f = win.scaleFactor;
    switch (cmd) {
      case "window.scale_factor":
        return f;
      case "window.inner_position":
      case "window.outer_position":
        return win.position;
      case "window.inner_size":
      case "window.outer_size":
        return win.size;
      case "window.current_monitor": {
        // As the real host: the monitor that holds the window's centre, else the one it overlaps
        // most.
        const centre = {
          x: win.position.x + win.size.width / 2,
          y: win.position.y + win.size.height / 2,
        };
        const holding = host.monitors.find((monitor) => contains(monitor, centre));
        if (holding) return holding;
        let best: Monitor | null = null;
        let bestArea = 0;
        for (const monitor of host.monitors) {
          const area = overlap(monitor, win.position, win.size);
          if (area > bestArea) [best, bestArea] = [monitor, area];
        }
        return best;
      }
      case "window.primary_monitor":
        return host.monitors[0] ?? null;
      case "window.available_monitors":
        return host.monitors;
      case "window.monitor_from_point": {
        const point = {
          x: argument<number>(args, "x", "number"),
          y: argument<number>(args, "y", "number"),
        };
        return host.monitors.find((monitor) => contains(monitor, point)) ?? null;
      }
      case "window.cursor_position":
        return host.cursor;
      case "window.is_visible":
        return win.visible;
      case "window.is_focused":
        return win.focused;
      case "window.is_always_on_top":
        return win.alwaysOnTop;
      case "window.show":
      case "window.hide":
        win.visible = cmd === "window.show";
        windowChanged();
        return null;
      case "window.set_focus":
        host.setFocused(true);
        return null;
      case "window.set_position":
        host.moveWindow({
          x: Math.round(argument<number>(args, "x", "number") * f),
          y: Math.round(argument<number>(args, "y", "number") * f),
        });
        return null;
      case "window.set_size":
        win.size = {
          width: Math.round(argument<number>(args, "width", "number") * f),
          height: Math.round(argument<number>(args, "height", "number") * f),
        };
        windowChanged();
        return null;
      case "window.set_always_on_top":
        win.alwaysOnTop = argument<boolean>(args, "value", "boolean");
        return null;
      case "window.set_ignore_cursor_events":
        win.ignoreCursorEvents = argument<boolean>(args, "value", "boolean");
        windowChanged();
        return null;
      case "store.load": {
        const path = argument<string>(args, "path", "string");
        argument<object>(args, "options", "object");
        if (!host.files.has(path)) host.files.set(path, {});
        // Like the host, a file that is already open answers the handle it was opened with.
        for (const [rid, resource] of resources) {
          if (resource.kind === "store" && resource.path === path) return rid;
        }
        return hold({ kind: "store", path });
      }
      case "store.get": {
        const document = storeDocument(args);
        const key = argument<string>(args, "key", "string");
        return Object.hasOwn(document, key) ? document[key] : null;
      }
      case "store.set":
        // Defined rather than assigned, so that a key such as "__proto__" is an ordinary member.
        Object.defineProperty(storeDocument(args), argument<string>(args, "key", "string"), {
          value: args.value,
          enumerable: true,
          writable: true,
          configurable: true,
        });
        return null;
      case "store.save":
        storeDocument(args);
        return null;
      case "menu.new": {
        const items = args.items;
        if (!Array.isArray(items)) throw new Error("invalid argument items");
        return hold({ kind: "menu", items: items as MenuItem[] });
      }
      case "menu.popup": {
        const resource = resources.get(argument<number>(args, "rid", "number"));
        if (resource?.kind !== "menu") throw new Error("unknown menu");
        record(host.poppedMenus, resource.items);
        return null;
      }
      case "resources.close": {
        const rid = argument<number>(args, "rid", "number");
        if (!resources.delete(rid)) throw new Error(`no resource with the id ${rid}`);
        return null;
      }
      case "get_foreground_app":
        return host.foregroundApp;
      case "open_external_url":
        argument<string>(args, "url", "string");
        return null;
      case "quit_app":
        host.quitRequested = true;
        return null;
      default:
        throw new Error(`${cmd} is not allowed`);
    }
  }

  return host;
}

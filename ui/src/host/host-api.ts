// Typed operations of the host that the pet uses. The names are the host's operation names,
// byte for byte; the host refuses any other name. Window operations address the pet window,
// which is the host's default window.
import { invoke, listen, type Bridge } from "./bridge";
import type {
  ForegroundApp,
  HostEventName,
  HostEvents,
  MenuItem,
  Monitor,
  Point,
  ResourceId,
  Size,
  StoreOptions,
} from "./host-types";

export interface HostApi {
  window: {
    scaleFactor(): Promise<number>;
    innerPosition(): Promise<Point>;
    outerPosition(): Promise<Point>;
    innerSize(): Promise<Size>;
    outerSize(): Promise<Size>;
    currentMonitor(): Promise<Monitor | null>;
    primaryMonitor(): Promise<Monitor | null>;
    availableMonitors(): Promise<Monitor[]>;
    /** The monitor that holds a screen point in physical pixels, if any. */
    monitorFromPoint(x: number, y: number): Promise<Monitor | null>;
    /** The pointer's screen position in physical pixels, asked of the host. */
    cursorPosition(): Promise<Point>;
    /**
     * The pointer's position for a 50 ms poll: the host's latest report of it while the host
     * reports its moves (at most about 100 ms old), else asked of the host.
     */
    polledCursorPosition(): Promise<Point>;
    isVisible(): Promise<boolean>;
    isFocused(): Promise<boolean>;
    show(): Promise<void>;
    hide(): Promise<void>;
    setFocus(): Promise<void>;
    /** Moves the window's outer top-left corner, in logical pixels. */
    setPosition(x: number, y: number): Promise<void>;
    /** Resizes the window, in logical pixels. */
    setSize(width: number, height: number): Promise<void>;
    setAlwaysOnTop(value: boolean): Promise<void>;
    setIgnoreCursorEvents(value: boolean): Promise<void>;
  };
  store: {
    load(path: string, options: StoreOptions): Promise<ResourceId>;
    /** The value under `key`, or null when the key is absent. */
    get(rid: ResourceId, key: string): Promise<unknown>;
    set(rid: ResourceId, key: string, value: unknown): Promise<void>;
    save(rid: ResourceId): Promise<void>;
  };
  menu: {
    /** Builds a native pop-up menu with these items, in order. */
    create(items: MenuItem[]): Promise<ResourceId>;
    /** Shows a menu over the pet window at the pointer. */
    popup(rid: ResourceId): Promise<void>;
  };
  resources: {
    /** Frees whatever the host holds under this id (a menu, an image, a tray icon…). */
    close(rid: ResourceId): Promise<void>;
  };
  getForegroundApp(): Promise<ForegroundApp | null>;
  openExternalUrl(url: string): Promise<void>;
  quitApp(): Promise<void>;
  listen<E extends HostEventName>(event: E, callback: (payload: HostEvents[E]) => void): () => void;
}

/**
 * How long a remembered answer about the window's place, scale or monitor may serve the polls when
 * nothing says it changed: the screens can change without the window moving.
 */
export const STEADY_ANSWER_MS = 1000;

export function createHostApi(
  bridge: Bridge,
  now: () => number = () => performance.now(),
): HostApi {
  // The host checks every argument's type; the answers are trusted to have the documented shape.
  const call = <T>(cmd: string, args: Record<string, unknown> = {}) =>
    bridge.invoke(cmd, args) as Promise<T>;
  // Several polls of the pet ask for the cursor and the window's place in the same turn, every
  // 50 ms. A query without arguments that is already on its way answers every caller that asks
  // meanwhile, which saves most of those round trips. The host answers in order, so a query
  // asked after a change must not join one asked before it: every other request ends the
  // sharing of the queries already on their way.
  const inFlight = new Map<string, Promise<unknown>>();
  const query = <T>(cmd: string): Promise<T> => {
    let answer = inFlight.get(cmd);
    if (!answer) {
      const sent = bridge.invoke(cmd, {});
      const forget = () => {
        if (inFlight.get(cmd) === sent) inFlight.delete(cmd);
      };
      sent.then(forget, forget);
      inFlight.set(cmd, sent);
      answer = sent;
    }
    return answer as Promise<T>;
  };
  // The window's place, its scale and its monitor change when the window moves, and only now and
  // then otherwise; yet the polls ask for them on every tick. An answer is remembered until the
  // host says the window moved, the page asks the host to do anything, or it is a second old.
  const remembered = new Map<string, { at: number; answer: Promise<unknown> }>();
  let listening = false;
  const steady = <T>(cmd: string): Promise<T> => {
    if (!listening) {
      listening = true;
      bridge.listen("moved", () => remembered.clear());
    }
    const kept = remembered.get(cmd);
    if (kept && now() - kept.at < STEADY_ANSWER_MS) return kept.answer as Promise<T>;
    const answer = query<T>(cmd);
    remembered.set(cmd, { at: now(), answer });
    answer.catch(() => {
      if (remembered.get(cmd)?.answer === answer) remembered.delete(cmd);
    });
    return answer;
  };
  // Once asked for the cursor, the host reports each move of it while the window is shown, so
  // the polls read the last report instead of asking every tick, and nothing crosses the bridge
  // while the pointer rests. Every answer counts as a report too. A report older than a second
  // is asked afresh all the same, so that a lost report cannot freeze the pointer; a host that
  // sends no reports is asked every time.
  let cursor: { at: number; point: Point } | null = null;
  let listeningForCursor = false;
  const askCursor = (): Promise<Point> => {
    if (!listeningForCursor) {
      listeningForCursor = true;
      bridge.listen("cursor", (payload) => {
        const point = payload as HostEvents["cursor"];
        cursor = point ? { at: now(), point } : null;
      });
    }
    const answer = query<Point>("window.cursor_position");
    answer.then(
      (point) => {
        if (cursor) cursor = { at: now(), point };
      },
      () => undefined,
    );
    return answer;
  };
  const polledCursor = (): Promise<Point> =>
    cursor && now() - cursor.at < STEADY_ANSWER_MS ? Promise.resolve(cursor.point) : askCursor();
  const act = (cmd: string, args: Record<string, unknown> = {}) => {
    inFlight.clear();
    remembered.clear();
    return bridge.invoke(cmd, args).then(() => undefined);
  };

  return {
    window: {
      scaleFactor: () => steady("window.scale_factor"),
      innerPosition: () => query("window.inner_position"),
      outerPosition: () => steady("window.outer_position"),
      innerSize: () => query("window.inner_size"),
      outerSize: () => query("window.outer_size"),
      currentMonitor: () => steady("window.current_monitor"),
      primaryMonitor: () => query("window.primary_monitor"),
      availableMonitors: () => query("window.available_monitors"),
      monitorFromPoint: (x, y) => call("window.monitor_from_point", { x, y }),
      cursorPosition: askCursor,
      polledCursorPosition: polledCursor,
      isVisible: () => query("window.is_visible"),
      isFocused: () => query("window.is_focused"),
      show: () => act("window.show"),
      hide: () => act("window.hide"),
      setFocus: () => act("window.set_focus"),
      setPosition: (x, y) => act("window.set_position", { x, y }),
      setSize: (width, height) => act("window.set_size", { width, height }),
      setAlwaysOnTop: (value) => act("window.set_always_on_top", { value }),
      setIgnoreCursorEvents: (value) => act("window.set_ignore_cursor_events", { value }),
    },
    store: {
      load: (path, options) => call("store.load", { path, options }),
      get: (rid, key) => call("store.get", { rid, key }),
      set: (rid, key, value) => act("store.set", { rid, key, value }),
      save: (rid) => act("store.save", { rid }),
    },
    menu: {
      create: (items) => call("menu.new", { items }),
      popup: (rid) => act("menu.popup", { rid }),
    },
    resources: {
      close: (rid) => act("resources.close", { rid }),
    },
    getForegroundApp: () => call("get_foreground_app"),
    openExternalUrl: (url) => act("open_external_url", { url }),
    quitApp: () => act("quit_app"),
    listen: (event, callback) =>
      bridge.listen(event, (payload) => callback(payload as HostEvents[typeof event])),
  };
}

/** The page's own host, reached through the transport the page provides. */
export const host: HostApi = createHostApi({ invoke, listen });

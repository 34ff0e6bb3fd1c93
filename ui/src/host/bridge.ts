// The command bridge to the host. Every request is a JSON text {id, cmd, args}; the host answers
// {id, ok, value} or {id, ok: false, error} and pushes window events through
// window.__mipoHostEvent. Whatever the host sends is turned into values with JSON.parse only, so
// nothing it sends can ever run as script here.

export type HostArgs = Record<string, unknown>;

export interface Bridge {
  invoke(cmd: string, args?: HostArgs): Promise<unknown>;
  /** Calls `callback` with the payload of every host event of this name; returns an unsubscribe. */
  listen(event: string, callback: (payload: unknown) => void): () => void;
}

/** A transport a page may install before the script runs (the demo's simulated host does). */
export interface MipoTransport {
  invoke(cmd: string, args: HostArgs): Promise<unknown>;
  listen(event: string, callback: (payload: unknown) => void): () => void;
}

interface WebKitMessageHandler {
  postMessage(text: string): Promise<unknown>;
}

interface WebView2 {
  postMessage(text: string): void;
  addEventListener(type: "message", listener: (event: { data: unknown }) => void): void;
}

/** The parts of the page's global object through which a host can be reached. */
export interface HostWindow {
  mipoTransport?: MipoTransport;
  webkit?: { messageHandlers?: { mipo?: WebKitMessageHandler } };
  chrome?: { webview?: WebView2 };
  __mipoHostEvent?: (message: unknown) => void;
}

type Answer = { id: number; ok: true; value?: unknown } | { id: number; ok: false; error: string };

const MALFORMED = "malformed answer from the host";

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null;
}

function isAnswer(value: unknown): value is Answer {
  if (!isRecord(value) || typeof value.id !== "number") return false;
  return value.ok === true || (value.ok === false && typeof value.error === "string");
}

function answerValue(answer: Answer): unknown {
  if (answer.ok) return answer.value;
  throw new Error(answer.error);
}

/** Turns what the host sent into a value: a text is parsed as JSON, anything else is kept. */
function parseMessage(data: unknown): unknown {
  return typeof data === "string" ? JSON.parse(data) : data;
}

/** Parses an answer text; a text that is not a JSON answer is refused. */
function parseAnswer(text: unknown): Answer {
  const answer = parseMessage(text);
  if (!isAnswer(answer)) throw new Error(MALFORMED);
  return answer;
}

/** Host events, shared by both native transports: the host calls window.__mipoHostEvent. */
function createHostEvents(win: HostWindow) {
  const listeners = new Map<string, Set<(payload: unknown) => void>>();
  win.__mipoHostEvent = (message) => {
    if (!isRecord(message) || typeof message.event !== "string") return;
    const payload = message.payload;
    for (const callback of listeners.get(message.event) ?? []) callback(payload);
  };
  return (event: string, callback: (payload: unknown) => void) => {
    let set = listeners.get(event);
    if (!set) listeners.set(event, (set = new Set()));
    const entry = (payload: unknown) => callback(payload);
    set.add(entry);
    return () => {
      set.delete(entry);
    };
  };
}

function createWebKitTransport(handler: WebKitMessageHandler, win: HostWindow): Bridge {
  let nextId = 1;
  return {
    // The handler's reply settles each request's own promise, so no id map is needed here.
    invoke: async (cmd, args = {}) => {
      const reply = await handler.postMessage(JSON.stringify({ id: nextId++, cmd, args }));
      return answerValue(parseAnswer(reply));
    },
    listen: createHostEvents(win),
  };
}

function createWebView2Transport(webview: WebView2, win: HostWindow): Bridge {
  let nextId = 1;
  const pending = new Map<number, { resolve(value: unknown): void; reject(error: Error): void }>();
  webview.addEventListener("message", ({ data }) => {
    let message: unknown;
    try {
      message = parseMessage(data);
    } catch {
      return; // A text that cannot be read cannot be matched to its request either.
    }
    if (!isRecord(message) || typeof message.id !== "number") return;
    const request = pending.get(message.id);
    if (!request) return;
    pending.delete(message.id);
    // An answer that names its request but is broken still ends it, or the request would
    // wait for ever.
    if (!isAnswer(message)) {
      request.reject(new Error(MALFORMED));
      return;
    }
    try {
      request.resolve(answerValue(message));
    } catch (error) {
      request.reject(error as Error);
    }
  });
  return {
    invoke: (cmd, args = {}) =>
      new Promise((resolve, reject) => {
        const id = nextId++;
        pending.set(id, { resolve, reject });
        webview.postMessage(JSON.stringify({ id, cmd, args }));
      }),
    listen: createHostEvents(win),
  };
}

function createMissingTransport(): Bridge {
  return {
    invoke: async (cmd) => {
      throw new Error(`no host to answer ${cmd}`);
    },
    listen: () => () => {},
  };
}

/**
 * Picks the transport once: a page-installed transport first, then the WebKitGTK message
 * handler, then WebView2. Without any of them every request fails, which the pet's modules
 * treat like any other host failure.
 */
export function createBridge(win: HostWindow): Bridge {
  if (win.mipoTransport) {
    const transport = win.mipoTransport;
    return {
      invoke: (cmd, args = {}) => transport.invoke(cmd, args),
      listen: (event, callback) => transport.listen(event, callback),
    };
  }
  const webkit = win.webkit?.messageHandlers?.mipo;
  if (webkit) return createWebKitTransport(webkit, win);
  const webview = win.chrome?.webview;
  if (webview) return createWebView2Transport(webview, win);
  return createMissingTransport();
}

let pageBridge: Bridge | undefined;

function bridge(): Bridge {
  return (pageBridge ??= createBridge(window as HostWindow));
}

/** Sends one operation to the page's host and resolves with its answer. */
export function invoke(cmd: string, args: HostArgs = {}): Promise<unknown> {
  return bridge().invoke(cmd, args);
}

/** Listens to one of the page's host events; returns an unsubscribe. */
export function listen(event: string, callback: (payload: unknown) => void): () => void {
  return bridge().listen(event, callback);
}

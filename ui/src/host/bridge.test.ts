import { describe, expect, it, vi } from "vitest";
import { createBridge, type HostWindow, type MipoTransport } from "./bridge";

interface Request {
  id: number;
  cmd: string;
  args: Record<string, unknown>;
}

/** A WebKitGTK page: the handler answers each request text with an answer text. */
function webkitWindow(reply: (request: Request) => unknown) {
  const sent: Request[] = [];
  const win: HostWindow = {
    webkit: {
      messageHandlers: {
        mipo: {
          postMessage: async (text: string) => {
            const request = JSON.parse(text) as Request;
            sent.push(request);
            return reply(request);
          },
        },
      },
    },
  };
  return { win, sent };
}

/** A WebView2 page: requests are posted, answers come back later as message events. */
function webview2Window() {
  const sent: Request[] = [];
  let deliver: (data: unknown) => void = () => {};
  const win: HostWindow = {
    chrome: {
      webview: {
        postMessage: (text: string) => sent.push(JSON.parse(text) as Request),
        addEventListener: (_type, listener) => {
          deliver = (data) => listener({ data });
        },
      },
    },
  };
  return { win, sent, answer: (data: unknown) => deliver(data) };
}

const ok = (id: number, value: unknown) => JSON.stringify({ id, ok: true, value });

/** How a promise stands once the answers already given have been handled. */
async function outcome(promise: Promise<unknown>): Promise<string> {
  let state = "still waiting";
  promise.then(
    (value) => (state = `resolved with ${String(value)}`),
    (error: unknown) =>
      (state = error instanceof Error ? `Error: ${error.message}` : "not an Error"),
  );
  for (let i = 0; i < 5; i++) await Promise.resolve();
  return state;
}

const malformed: [string, unknown][] = [
  ["ok that is not a boolean", { id: 1, ok: "true", value: 1 }],
  ["no ok at all", { id: 1, value: 1 }],
  ["a refusal without an error text", { id: 1, ok: false }],
  ["a refusal whose error is not text", { id: 1, ok: false, error: { code: 3 } }],
  ["the same as JSON text", JSON.stringify({ id: 1, ok: 1 })],
];

describe("createBridge", () => {
  it("prefers a page-installed transport over the native ones", async () => {
    const transport: MipoTransport = {
      invoke: vi.fn(async () => "from page"),
      listen: vi.fn(() => () => {}),
    };
    const { win, sent } = webkitWindow((request) => ok(request.id, "from webkit"));
    win.mipoTransport = transport;
    const bridge = createBridge(win);

    await expect(bridge.invoke("window.title")).resolves.toBe("from page");
    expect(transport.invoke).toHaveBeenCalledWith("window.title", {});
    bridge.listen("moved", () => {});
    expect(transport.listen).toHaveBeenCalledWith("moved", expect.any(Function));
    expect(sent).toEqual([]);
    expect(win.__mipoHostEvent).toBeUndefined();
  });

  it("fails every request when the page has no host", async () => {
    await expect(createBridge({}).invoke("quit_app")).rejects.toThrow("no host");
  });

  describe("WebKitGTK", () => {
    it("sends numbered requests and resolves with the answer's value", async () => {
      const { win, sent } = webkitWindow((request) => ok(request.id, { x: 3, y: 4 }));
      const bridge = createBridge(win);
      await expect(bridge.invoke("window.set_position", { x: 1, y: 2 })).resolves.toEqual({
        x: 3,
        y: 4,
      });
      await bridge.invoke("window.show");
      expect(sent).toEqual([
        { id: 1, cmd: "window.set_position", args: { x: 1, y: 2 } },
        { id: 2, cmd: "window.show", args: {} },
      ]);
    });

    it.each([
      [
        "a refusal",
        JSON.stringify({ id: 1, ok: false, error: "operation 'x' is not allowed" }),
        "operation 'x' is not allowed",
      ],
      ["an answer that is no answer", JSON.stringify({ value: 1 }), "malformed answer"],
      ["an answer that is not an object", "42", "malformed answer"],
      ["a refusal without an error text", JSON.stringify({ id: 1, ok: false }), "malformed answer"],
      ["text that is not JSON", "not json", "JSON"],
    ])("rejects with an Error on %s", async (_, reply, message) => {
      const { win } = webkitWindow(() => reply);
      const result = createBridge(win).invoke("x");
      await expect(result).rejects.toBeInstanceOf(Error);
      await expect(result).rejects.toThrow(message);
    });

    it("never runs an answer as script", async () => {
      const global = globalThis as { pwned?: boolean };
      // Valid script, invalid JSON: only an evaluating bridge would set the flag.
      const { win } = webkitWindow(() => "({ id: 1, ok: true, value: (globalThis.pwned = true) })");
      await expect(createBridge(win).invoke("window.title")).rejects.toThrow();
      const text = "</script><script>globalThis.pwned = true</script>";
      const { win: other } = webkitWindow((request) => ok(request.id, text));
      await expect(createBridge(other).invoke("window.title")).resolves.toBe(text);
      expect(global.pwned).toBeUndefined();
    });
  });

  describe("WebView2", () => {
    it("matches answers to requests by id, in any order and in either encoding", async () => {
      const { win, sent, answer } = webview2Window();
      const bridge = createBridge(win);
      const first = bridge.invoke("window.scale_factor");
      const second = bridge.invoke("window.is_visible");
      const third = bridge.invoke("window.hide");
      expect(sent.map((request) => request.id)).toEqual([1, 2, 3]);

      answer(ok(2, true));
      answer({ id: 1, ok: true, value: 1.25 });
      answer(ok(99, "nobody asked"));
      answer("garbage");
      answer({ id: 3, ok: false, error: "hide failed" });

      await expect(first).resolves.toBe(1.25);
      await expect(second).resolves.toBe(true);
      await expect(third).rejects.toThrow("hide failed");
    });

    it.each(malformed)("rejects the request that a malformed answer names: %s", async (_, data) => {
      const { win, answer } = webview2Window();
      const bridge = createBridge(win);
      const named = bridge.invoke("window.scale_factor");
      const other = bridge.invoke("window.is_visible");

      answer(data);

      expect(await outcome(named)).toBe("Error: malformed answer from the host");
      expect(await outcome(other)).toBe("still waiting");
      answer(ok(2, true));
      expect(await outcome(other)).toBe("resolved with true");
    });

    it("settles each request once", async () => {
      const { win, answer } = webview2Window();
      const result = createBridge(win).invoke("window.title");
      answer(ok(1, "first"));
      answer(ok(1, "again"));
      await expect(result).resolves.toBe("first");
    });
  });

  it.each([
    ["WebKitGTK", () => webkitWindow(() => "").win],
    ["WebView2", () => webview2Window().win],
  ])("delivers %s host events to their listeners until they unsubscribe", (_, makeWindow) => {
    const win = makeWindow();
    const bridge = createBridge(win);
    const moved = vi.fn();
    const focus = vi.fn();
    const stopMoved = bridge.listen("moved", moved);
    bridge.listen("focus", focus);

    win.__mipoHostEvent!({ event: "moved", payload: { x: 10, y: 20 } });
    win.__mipoHostEvent!({ event: "focus", payload: false });
    win.__mipoHostEvent!({ payload: "no event name" });
    win.__mipoHostEvent!(null);
    stopMoved();
    win.__mipoHostEvent!({ event: "moved", payload: { x: 0, y: 0 } });

    expect(moved.mock.calls).toEqual([[{ x: 10, y: 20 }]]);
    expect(focus.mock.calls).toEqual([[false]]);
  });
});

import { describe, expect, it, vi } from "vitest";
import type { Bridge } from "./bridge";
import { STEADY_ANSWER_MS, createHostApi, type HostApi } from "./host-api";

describe("createHostApi", () => {
  // The host matches operation names byte for byte, so every name and argument is checked here.
  it.each<[string, (api: HostApi) => Promise<unknown>, string, Record<string, unknown>]>([
    ["scale factor", (api) => api.window.scaleFactor(), "window.scale_factor", {}],
    ["inner position", (api) => api.window.innerPosition(), "window.inner_position", {}],
    ["outer position", (api) => api.window.outerPosition(), "window.outer_position", {}],
    ["inner size", (api) => api.window.innerSize(), "window.inner_size", {}],
    ["outer size", (api) => api.window.outerSize(), "window.outer_size", {}],
    ["current monitor", (api) => api.window.currentMonitor(), "window.current_monitor", {}],
    ["primary monitor", (api) => api.window.primaryMonitor(), "window.primary_monitor", {}],
    ["all monitors", (api) => api.window.availableMonitors(), "window.available_monitors", {}],
    [
      "monitor at",
      (api) => api.window.monitorFromPoint(5, 6),
      "window.monitor_from_point",
      { x: 5, y: 6 },
    ],
    ["cursor", (api) => api.window.cursorPosition(), "window.cursor_position", {}],
    ["polled cursor", (api) => api.window.polledCursorPosition(), "window.cursor_position", {}],
    ["is visible", (api) => api.window.isVisible(), "window.is_visible", {}],
    ["is focused", (api) => api.window.isFocused(), "window.is_focused", {}],
    ["show", (api) => api.window.show(), "window.show", {}],
    ["hide", (api) => api.window.hide(), "window.hide", {}],
    ["focus", (api) => api.window.setFocus(), "window.set_focus", {}],
    ["move", (api) => api.window.setPosition(1.5, 2), "window.set_position", { x: 1.5, y: 2 }],
    [
      "resize",
      (api) => api.window.setSize(159, 226),
      "window.set_size",
      { width: 159, height: 226 },
    ],
    [
      "on top",
      (api) => api.window.setAlwaysOnTop(true),
      "window.set_always_on_top",
      { value: true },
    ],
    [
      "ignore cursor",
      (api) => api.window.setIgnoreCursorEvents(false),
      "window.set_ignore_cursor_events",
      { value: false },
    ],
    [
      "store load",
      (api) => api.store.load("zindra-mipo.json", { autoSave: true, defaults: {} }),
      "store.load",
      { path: "zindra-mipo.json", options: { autoSave: true, defaults: {} } },
    ],
    ["store get", (api) => api.store.get(7, "petHue"), "store.get", { rid: 7, key: "petHue" }],
    [
      "store set",
      (api) => api.store.set(7, "petHue", 200),
      "store.set",
      { rid: 7, key: "petHue", value: 200 },
    ],
    ["store save", (api) => api.store.save(7), "store.save", { rid: 7 }],
    [
      "menu",
      (api) => api.menu.create([{ id: "quit", text: "Quit" }]),
      "menu.new",
      { items: [{ id: "quit", text: "Quit" }] },
    ],
    ["menu popup", (api) => api.menu.popup(3), "menu.popup", { rid: 3 }],
    ["close resource", (api) => api.resources.close(4), "resources.close", { rid: 4 }],
    ["foreground app", (api) => api.getForegroundApp(), "get_foreground_app", {}],
    [
      "open url",
      (api) => api.openExternalUrl("https://x"),
      "open_external_url",
      { url: "https://x" },
    ],
    ["quit", (api) => api.quitApp(), "quit_app", {}],
  ])("%s", async (_, call, cmd, args) => {
    const bridge: Bridge = { invoke: vi.fn(async () => null), listen: vi.fn() };
    await call(createHostApi(bridge));
    expect(bridge.invoke).toHaveBeenCalledExactlyOnceWith(cmd, args);
  });

  it("answers actions with nothing and queries with the host's value", async () => {
    const bridge: Bridge = { invoke: async () => ({ x: 1, y: 2 }), listen: () => () => {} };
    const api = createHostApi(bridge);
    await expect(api.window.cursorPosition()).resolves.toEqual({ x: 1, y: 2 });
    await expect(api.window.show()).resolves.toBeUndefined();
  });
});

describe("queries on their way", () => {
  /** A bridge whose answers the test releases by hand, in order. */
  function heldBridge() {
    const pending: { cmd: string; settle: (value: unknown, ok: boolean) => void }[] = [];
    const bridge: Bridge = {
      invoke: vi.fn(
        (cmd: string) =>
          new Promise((resolve, reject) => {
            pending.push({ cmd, settle: (value, ok) => (ok ? resolve(value) : reject(value)) });
          }),
      ),
      listen: () => () => {},
    };
    return { bridge, pending };
  }

  it("answer every caller that asks while they are on their way, and only them", async () => {
    const { bridge, pending } = heldBridge();
    const api = createHostApi(bridge);
    const first = api.window.cursorPosition();
    const second = api.window.cursorPosition();
    const other = api.window.outerPosition();
    expect(pending.map((p) => p.cmd)).toEqual(["window.cursor_position", "window.outer_position"]);
    pending[0]!.settle({ x: 3, y: 4 }, true);
    await expect(Promise.all([first, second])).resolves.toEqual([
      { x: 3, y: 4 },
      { x: 3, y: 4 },
    ]);
    pending[1]!.settle({ x: 0, y: 0 }, true);
    await other;
    // Answered: the next caller asks the host again.
    void api.window.cursorPosition();
    expect(pending).toHaveLength(3);
  });

  it("are not joined after a request that may change the answer", async () => {
    const { bridge, pending } = heldBridge();
    const api = createHostApi(bridge);
    void api.window.outerPosition();
    void api.window.setPosition(10, 10);
    void api.window.outerPosition();
    expect(pending.map((p) => p.cmd)).toEqual([
      "window.outer_position",
      "window.set_position",
      "window.outer_position",
    ]);
  });

  it("about the window's place, scale and monitor are remembered until it moves or a second passes", async () => {
    const { bridge, pending } = heldBridge();
    let moved = () => {};
    bridge.listen = (event, callback) => {
      if (event === "moved") moved = () => callback({ x: 5, y: 5 });
      return () => {};
    };
    let time = 0;
    const api = createHostApi(bridge, () => time);
    const ask = () => [
      api.window.outerPosition(),
      api.window.scaleFactor(),
      api.window.currentMonitor(),
    ];
    const sent = () => pending.length;
    const first = ask();
    pending.forEach((p, i) => p.settle(i, true));
    await Promise.all(first);
    expect(sent()).toBe(3);

    time = STEADY_ANSWER_MS - 1;
    await expect(Promise.all(ask())).resolves.toEqual([0, 1, 2]);
    expect(sent()).toBe(3);

    // Each of these makes the next poll ask the host again.
    const renewals: [string, () => void][] = [
      ["the host says the window moved", () => moved()],
      ["the page acted", () => void api.window.setPosition(1, 1)],
      ["a second passed", () => (time += STEADY_ANSWER_MS)],
    ];
    for (const [, renew] of renewals) {
      const before = sent();
      renew();
      void ask();
      const asked = pending
        .slice(before)
        .map((p) => p.cmd)
        .filter((cmd) => cmd !== "window.set_position");
      expect(asked).toEqual([
        "window.outer_position",
        "window.scale_factor",
        "window.current_monitor",
      ]);
      pending.slice(before).forEach((p) => p.settle(null, true));
      await Promise.resolve();
    }
    // The cursor is never remembered.
    const cursor = sent();
    void api.window.cursorPosition();
    pending.at(-1)!.settle({ x: 0, y: 0 }, true);
    await Promise.resolve();
    void api.window.cursorPosition();
    expect(sent()).toBe(cursor + 2);
  });

  it("about the cursor for a poll are read from the host's reports while it sends them", async () => {
    const { bridge, pending } = heldBridge();
    let report: (point: { x: number; y: number } | null) => void = () => {};
    bridge.listen = (event, callback) => {
      if (event === "cursor") report = callback;
      return () => {};
    };
    let time = 0;
    const api = createHostApi(bridge, () => time);
    const asked = () => pending.filter((p) => p.cmd === "window.cursor_position").length;

    const polled = () => api.window.polledCursorPosition();

    // Asked until the host says it reports.
    const first = polled();
    pending[0]!.settle({ x: 1, y: 1 }, true);
    await expect(first).resolves.toEqual({ x: 1, y: 1 });
    report({ x: 1, y: 1 });
    await expect(polled()).resolves.toEqual({ x: 1, y: 1 });
    report({ x: 9, y: 4 });
    time = STEADY_ANSWER_MS - 1;
    await expect(polled()).resolves.toEqual({ x: 9, y: 4 });
    expect(asked()).toBe(1);

    // A second without a report: asked again, and the answer serves the next second.
    time += STEADY_ANSWER_MS;
    const stale = polled();
    expect(asked()).toBe(2);
    pending[1]!.settle({ x: 9, y: 5 }, true);
    await stale;
    await expect(polled()).resolves.toEqual({ x: 9, y: 5 });
    expect(asked()).toBe(2);

    // A carry asks the host every time, and its answer serves the polls after it.
    const carried = api.window.cursorPosition();
    expect(asked()).toBe(3);
    pending[2]!.settle({ x: 40, y: 30 }, true);
    await carried;
    await expect(polled()).resolves.toEqual({ x: 40, y: 30 });
    expect(asked()).toBe(3);

    // The host stopped reporting (the window was hidden): asked every time until it reports again.
    report(null);
    void polled();
    pending[3]!.settle({ x: 2, y: 2 }, true);
    await Promise.resolve();
    void polled();
    expect(asked()).toBe(5);
  });

  it("share a failure and are asked afresh after it", async () => {
    const { bridge, pending } = heldBridge();
    const api = createHostApi(bridge);
    const first = api.window.scaleFactor();
    const second = api.window.scaleFactor();
    pending[0]!.settle(new Error("gone"), false);
    await expect(first).rejects.toThrow("gone");
    await expect(second).rejects.toThrow("gone");
    void api.window.scaleFactor();
    expect(pending).toHaveLength(2);
  });
});
